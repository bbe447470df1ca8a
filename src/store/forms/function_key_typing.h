#pragma once
// The function keys of entry boxes: Shift+F1..F12 and Ctrl+F1..F5 type a
// fraction, Alt+F1..F12 one of the open job's texts, into the box that has
// the focus, character by character as if typed, so the box's own typing
// rules (length, letter case, character set) apply.
#include <functional>

#include "store/function_key_texts.h"

class QKeyEvent;
class QWidget;

namespace kv {

// The texts are asked for at each key, so they are always the open job's.
using AltTextsSource = std::function<const TAltFunctionKeyTexts&()>;

// Types the text the key stands for into the control and answers true (the
// key is then used up); false leaves the key to the control.
bool InsertFunctionKeyText(QWidget* control, const QKeyEvent& key, const TAltFunctionKeyTexts& altTexts);

// Each character of the Windows-1252 text as a key press to the control.
void TypeTextIntoControl(QWidget* control, const std::string& text);

// Gives the control the keys, for as long as it lives.
void InstallFunctionKeyTyping(QWidget* control, AltTextsSource altTexts);

}  // namespace kv
