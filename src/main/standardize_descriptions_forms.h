#pragma once
// The choice of order for "Standardize Bar Descriptions" and "Standardize
// Plate Descriptions": width before thickness, or thickness before width.
// Bars default to width first, the standard way of writing a bar; plates to
// thickness first.
#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace kv {

// What both dialogs share; the two forms below only differ in their texts
// and the order they propose.
class StandardizeDescriptionsForm : public QDialog {
  Q_OBJECT

 public:
  bool Canceled = true;

 protected:
  struct Texts {
    const char* objectName;
    QString caption;
    QString instructions;  // four paragraphs
    QString widthFirstChoice;
    QString thicknessFirstChoice;
    QString closingNote;
    bool widthFirstListedFirst;
    bool widthFirstByDefault;
  };
  StandardizeDescriptionsForm(const Texts& texts, QWidget* parent);
  // BitBtn1 ("Standardize") has been clicked; the width-first choice is given.
  virtual void TakeChoice(bool widthBeforeThickness) = 0;

  QLabel* lblInstructions_;
  QRadioButton* widthFirst_;
  QRadioButton* thicknessFirst_;
  QPushButton* BitBtn1_;
  QPushButton* BitBtn2_;

 private:
  void BitBtn1Click();
};

class TfrmStandardizeBarDescriptions final : public StandardizeDescriptionsForm {
  Q_OBJECT

 public:
  explicit TfrmStandardizeBarDescriptions(QWidget* parent = nullptr);
  bool BarWidthBeforeThickness = true;

 private:
  void TakeChoice(bool widthBeforeThickness) override { BarWidthBeforeThickness = widthBeforeThickness; }
};

class TfrmStandardizePlateDescriptions final : public StandardizeDescriptionsForm {
  Q_OBJECT

 public:
  explicit TfrmStandardizePlateDescriptions(QWidget* parent = nullptr);
  bool PlateWidthBeforeThickness = false;

 private:
  void TakeChoice(bool widthBeforeThickness) override { PlateWidthBeforeThickness = widthBeforeThickness; }
};

}  // namespace kv
