/*
 * Keeps a fixed table that pairs each style name with a Qt style key and, for some, a palette
 * maker. Activation looks the name up, builds style and palette, hands both to QApplication and
 * records the name last, so a failed attempt leaves the old name standing. The queries read that
 * one recorded name, and the routines for stored styles work out a name and end in the same
 * activation. Nothing here locks, so the calls belong on the GUI thread.
 */
#include "start/forms/display_styles.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <functional>
#include <map>

#include "shared/forms/readable_colours.h"
#include "start/app_state.h"

namespace kv {
namespace {

// The styles below fill these thirteen fields by position. All are QColor, so swapping or
// inserting a field shifts the colours of each such style with no compile error.
struct PaletteColors {
  QColor window, windowText, base, alternateBase, text, button, buttonText, highlight, highlightedText,
      toolTipBase, toolTipText, link, disabledText;
};

QPalette MakePalette(const PaletteColors& c) {
  QPalette p;
  p.setColor(QPalette::Window, c.window);
  p.setColor(QPalette::WindowText, c.windowText);
  p.setColor(QPalette::Base, c.base);
  p.setColor(QPalette::AlternateBase, c.alternateBase);
  p.setColor(QPalette::Text, c.text);
  p.setColor(QPalette::Button, c.button);
  p.setColor(QPalette::ButtonText, c.buttonText);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Highlight, c.highlight);
  p.setColor(QPalette::HighlightedText, c.highlightedText);
  p.setColor(QPalette::ToolTipBase, c.toolTipBase);
  p.setColor(QPalette::ToolTipText, c.toolTipText);
  p.setColor(QPalette::Link, c.link);
  p.setColor(QPalette::PlaceholderText, c.disabledText);
  // The bevel shades come from the button colour, so a style need not name them. Qt scales the HSV
  // value by the percentage: the Graphite button, value 75, gives about 112 for lighter(150) and
  // 25 for darker(300).
  p.setColor(QPalette::Light, c.button.lighter(150));
  p.setColor(QPalette::Midlight, c.button.lighter(120));
  p.setColor(QPalette::Mid, c.button.darker(130));
  p.setColor(QPalette::Dark, c.button.darker(170));
  p.setColor(QPalette::Shadow, c.button.darker(300));
  // setColor without a group writes all groups, the disabled one included, so these overrides have
  // to come after the calls above or they would be lost.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, c.disabledText);
  }
  p.setColor(QPalette::Disabled, QPalette::Highlight, c.button.darker(120));
  return p;
}

// One row of the table. The palette is a function rather than a finished QPalette, so it is built
// when the style is activated and not when the table is.
struct DisplayStyle {
  const char* qtStyleKey;
  // Empty: the Qt style's own standard palette.
  std::function<QPalette()> palette;
};

// Built on the first call and constant afterwards. The keys are the names that settings files keep
// and are matched with regard to case, so renaming one makes a stored choice unknown and sends its
// user to the default.
const std::map<std::string, DisplayStyle>& Styles() {
  static const std::map<std::string, DisplayStyle> styles = {
      {kWindowsStyleName, {"Windows", {}}},
      {kDefaultDisplayStyleName,
       {"Fusion",
        [] {
          return MakePalette({QColor(0x22, 0x3a, 0x44), QColor(0xe3, 0xf6, 0xf8), QColor(0x17, 0x2d, 0x36),
                              QColor(0x1d, 0x36, 0x41), QColor(0xe3, 0xf6, 0xf8), QColor(0x2c, 0x4c, 0x58),
                              QColor(0xe3, 0xf6, 0xf8), QColor(0x22, 0xb8, 0xcc), QColor(0x06, 0x20, 0x28),
                              QColor(0xe3, 0xf6, 0xf8), QColor(0x10, 0x2a, 0x33), QColor(0x5c, 0xd6, 0xe6),
                              QColor(0x6d, 0x8c, 0x96)});
        }}},
      {"Clear Day", {"Fusion", {}}},
      {"Graphite",
       {"Fusion",
        [] {
          return MakePalette({QColor(0x35, 0x37, 0x3a), QColor(0xea, 0xea, 0xea), QColor(0x26, 0x28, 0x2b),
                              QColor(0x2e, 0x30, 0x33), QColor(0xea, 0xea, 0xea), QColor(0x44, 0x47, 0x4b),
                              QColor(0xea, 0xea, 0xea), QColor(0xd9, 0x8c, 0x2b), QColor(0x1a, 0x1a, 0x1a),
                              QColor(0xf0, 0xf0, 0xf0), QColor(0x20, 0x20, 0x20), QColor(0xf0, 0xa8, 0x50),
                              QColor(0x80, 0x80, 0x80)});
        }}},
      {"Sandstone",
       {"Fusion",
        [] {
          return MakePalette({QColor(0xee, 0xe5, 0xd3), QColor(0x3b, 0x2f, 0x22), QColor(0xfb, 0xf7, 0xee),
                              QColor(0xf3, 0xec, 0xdd), QColor(0x3b, 0x2f, 0x22), QColor(0xe2, 0xd5, 0xbc),
                              QColor(0x3b, 0x2f, 0x22), QColor(0x9c, 0x5b, 0x25), QColor(0xff, 0xfb, 0xf2),
                              QColor(0xff, 0xfb, 0xf2), QColor(0x3b, 0x2f, 0x22), QColor(0x8a, 0x4b, 0x16),
                              QColor(0xa0, 0x94, 0x82)});
        }}},
      {"Steel Blue",
       {"Fusion",
        [] {
          return MakePalette({QColor(0xdc, 0xe4, 0xee), QColor(0x14, 0x22, 0x33), QColor(0xf7, 0xfa, 0xfd),
                              QColor(0xe9, 0xef, 0xf6), QColor(0x14, 0x22, 0x33), QColor(0xc9, 0xd6, 0xe5),
                              QColor(0x14, 0x22, 0x33), QColor(0x2f, 0x5f, 0x98), QColor(0xff, 0xff, 0xff),
                              QColor(0xff, 0xff, 0xe6), QColor(0x14, 0x22, 0x33), QColor(0x1f, 0x4f, 0x8a),
                              QColor(0x84, 0x92, 0xa3)});
        }}},
  };
  return styles;
}

// Empty until a style has been activated: the program then wears Qt's own
// look, which counts as "Windows".
std::string& ActiveName() {
  static std::string name;
  return name;
}

}  // namespace

std::vector<std::string> AvailableDisplayStyleNames() {
  std::vector<std::string> names;
  for (const auto& [name, style] : Styles()) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

bool DisplayStyleExists(const std::string& name) { return Styles().count(name) > 0; }

// Turns the empty start value into "Windows" for callers; ActivateDisplayStyle and
// ApplyStoredAppStyle compare with the raw name instead.
std::string ActiveDisplayStyleName() { return ActiveName().empty() ? kWindowsStyleName : ActiveName(); }

bool ActiveDisplayStyleIsWindows() { return ActiveDisplayStyleName() == kWindowsStyleName; }

bool ActivateDisplayStyle(const std::string& name) {
  const auto found = Styles().find(name);
  if (found == Styles().end()) return false;
  // The raw name is empty at the start, so a first request for "Windows" is still carried out,
  // although ActiveDisplayStyleName already reports that name.
  if (name == ActiveName()) return true;
  QStyle* style = QStyleFactory::create(QString::fromLatin1(found->second.qtStyleKey));
  // A Qt build or plugin set may lack the wanted style. Fusion then stands in, still with the
  // row's own palette if it has one, and the requested name is recorded as active.
  if (!style) style = QStyleFactory::create(QStringLiteral("Fusion"));
  if (!style) return false;
  // Asked of the new style while this routine still owns it, before it goes to the application.
  QPalette palette = found->second.palette ? found->second.palette() : style->standardPalette();
  // Qt's own palettes select in a blue that white text does not read on.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    palette.setColor(group, QPalette::Highlight,
                     ReadableOn(palette.color(group, QPalette::Highlight),
                                palette.color(group, QPalette::HighlightedText)));
  // Style first, palette second: a change of style may bring in that style's standard palette,
  // which would replace ours if the order were reversed.
  QApplication::setStyle(style);  // the application takes ownership
  QApplication::setPalette(palette);
  ActiveName() = name;
  return true;
}

void ApplyStoredAppStyle(std::string_view ownerName, const TAppStateList& list,
                         std::string_view defaultStyle) {
  std::string name = StoredAppStyle(ownerName, list, defaultStyle);
  // An empty name leaves the present look alone, and the style already worn is not built again.
  if (name.empty() || name == ActiveName()) return;
  // A stored "Old Look", absent from the table, becomes the default. Should the default be unknown
  // too, activation returns false and the look stays as it is.
  if (!DisplayStyleExists(name)) name = std::string(defaultStyle);
  ActivateDisplayStyle(name);
}

void ApplyUsersStyleOfSystem(std::string_view systemFolder) {
  // The settings are read into a temporary list, so AppStateList need not be loaded first and is
  // not changed.
  ApplyStoredAppStyle(kDisplayStyleOwnerName, ReadUserSettingsOfSystem(systemFolder),
                      kDefaultDisplayStyleName);
}

}  // namespace kv
