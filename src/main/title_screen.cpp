/*
 * Builds the title window: a drawn steel section on the left, and on the right a panel naming the
 * program above a panel naming the licensed shop. The constructor does all the work. It first
 * creates the labels, some of them empty, then applies the stored display style, and last fills
 * the empty labels from the version read in the program's folder and from the site record passed
 * in. The window keeps no reference to that record, so later changes to it do not show.
 */
#include "main/title_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "files/system_folder.h"
#include "shared/forms/qt_text.h"
#include "start/app_state.h"
#include "start/forms/display_styles.h"
#include "start/startup_checks.h"

namespace kv {
namespace {

// A wide-flange section in steel, the shop's everyday material.
QPixmap SteelSectionPicture() {
  // The sizes below give a margin of 15 on every side: (180 - 150) / 2 across and (200 - 170) / 2
  // down.
  const int w = 180, h = 200;
  QPixmap pixmap(w, h);
  // A new pixmap has undefined contents; the transparent fill lets the window's background show
  // around the section.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath section;
  const qreal flangeW = 150, flangeT = 26, web = 22, depth = 170, radius = 10;
  const qreal left = (w - flangeW) / 2, top = (h - depth) / 2;
  section.addRect(left, top, flangeW, flangeT);
  section.addRect(left, top + depth - flangeT, flangeW, flangeT);
  // The web starts one unit inside the upper flange and ends one inside the lower, from 40 to 160
  // where the flanges end at 41 and begin at 159. The overlap lets the three pieces merge without
  // a seam.
  section.addRect((w - web) / 2, top + flangeT - 1, web, depth - 2 * flangeT + 2);
  // Fillets where the web meets the flanges.
  for (qreal y : {top + flangeT, top + depth - flangeT - radius}) {
    // A strip wider than the web by the radius on both sides, from x 69 to 111. The circles below
    // hollow out its outer corners.
    section.addRect((w - web) / 2 - radius, y, web + 2 * radius, radius);
  }
  QPainterPath cuts;
  // Each circle touches both the web and the flange without cutting either. The upper left one has
  // its centre at (69, 51) and radius 10, so it reaches x 79, the web's edge, and y 41, the
  // flange's edge; what remains of the strip is a concave corner.
  for (qreal y : {top + flangeT + radius, top + depth - flangeT - radius}) {
    cuts.addEllipse(QPointF((w - web) / 2 - radius, y), radius, radius);
    cuts.addEllipse(QPointF((w + web) / 2 + radius, y), radius, radius);
  }
  // The pieces are merged before the cut, so that the pen draws one outer outline and no edges
  // between them.
  section = section.simplified().subtracted(cuts);
  // The shading runs from the top of the section to its bottom, not over the whole picture.
  QLinearGradient steel(0, top, 0, top + depth);
  steel.setColorAt(0.0, QColor(0xc9, 0xd1, 0xd8));
  steel.setColorAt(0.45, QColor(0x7d, 0x89, 0x94));
  steel.setColorAt(1.0, QColor(0x4a, 0x55, 0x60));
  p.setPen(QPen(QColor(0x2b, 0x33, 0x3b), 2));
  p.setBrush(steel);
  p.drawPath(section);
  return pixmap;
}

QLabel* CentredLabel(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignHCenter);
  // Plain text shows a shop's name or address exactly as stored, even if it contains characters
  // that look like markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// The panels' labels are created in the order in which they are stacked. The texts that depend on
// the installation are set at the end, after the style is in effect.
TTitleScreen::TTitleScreen(const TOruSystemInfo& site, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("TitleScreen"));
  setWindowTitle(QStringLiteral("Kelvatro"));

  Image1_ = new QLabel(this);
  Image1_->setObjectName(QStringLiteral("Image1"));
  Image1_->setPixmap(SteelSectionPicture());

  auto* titlePanel = new QFrame(this);
  titlePanel->setObjectName(QStringLiteral("Panel1"));
  titlePanel->setFrameShape(QFrame::StyledPanel);
  lblAppTitle_ = CentredLabel(QStringLiteral("lblAppTitle"), QStringLiteral("Kelvatro"), titlePanel);
  QFont titleFont = lblAppTitle_->font();
  // Scales with the system's font instead of using a fixed size: a 9 point font gives 24 points.
  titleFont.setPointSize(titleFont.pointSize() * 2 + 6);
  titleFont.setBold(true);
  lblAppTitle_->setFont(titleFont);
  // The colour goes into this label's own palette, so the other labels keep the colours of the
  // style.
  QPalette titlePalette = lblAppTitle_->palette();
  titlePalette.setColor(QPalette::WindowText, QColor(0x1e, 0x5a, 0xd6));
  lblAppTitle_->setPalette(titlePalette);
  lblBy_ = CentredLabel(QStringLiteral("lblBy"), QStringLiteral("by"), titlePanel);
  lblCompany_ = CentredLabel(QStringLiteral("lblCompany"), QStringLiteral("Morvane"), titlePanel);
  lblVersion_ = CentredLabel(QStringLiteral("lblVersion"), QString(), titlePanel);
  lblReleaseDate_ = CentredLabel(QStringLiteral("lblReleaseDate"), QString(), titlePanel);
  auto* titleLayout = new QVBoxLayout(titlePanel);
  for (QLabel* label : {lblAppTitle_, lblBy_, lblCompany_, lblVersion_, lblReleaseDate_})
    titleLayout->addWidget(label);

  auto* sitePanel = new QFrame(this);
  sitePanel->setObjectName(QStringLiteral("Panel2"));
  sitePanel->setFrameShape(QFrame::StyledPanel);
  lblSiteHeading_ = CentredLabel(QStringLiteral("lblSiteHeading"),
                                 QStringLiteral("This system is licensed to:"), sitePanel);
  lblSiteCompanyName_ = CentredLabel(QStringLiteral("lblSiteCompanyName"), QString(), sitePanel);
  lblSiteAddress_ = CentredLabel(QStringLiteral("lblSiteAddress"), QString(), sitePanel);
  lblSiteCityStateZip_ = CentredLabel(QStringLiteral("lblSiteCityStateZip"), QString(), sitePanel);
  auto* siteLayout = new QVBoxLayout(sitePanel);
  for (QLabel* label : {lblSiteHeading_, lblSiteCompanyName_, lblSiteAddress_, lblSiteCityStateZip_}) {
    siteLayout->addWidget(label);
  }

  BitBtn1_ = new QPushButton(QStringLiteral("Ok"), this);
  BitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
  // Enter closes the window as a click on Ok does.
  BitBtn1_->setDefault(true);
  connect(BitBtn1_, &QPushButton::clicked, this, &QDialog::accept);

  auto* right = new QVBoxLayout;
  right->addWidget(titlePanel);
  right->addWidget(sitePanel);
  auto* top = new QHBoxLayout;
  // The picture keeps its width and stays centred in height; the panels take the spare width.
  top->addWidget(Image1_, 0, Qt::AlignVCenter);
  top->addSpacing(12);
  top->addLayout(right, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  setMinimumWidth(520);

  // FormCreate: the first window of the program puts the user's style into
  // effect.
  ApplyStoredAppStyle("Kelvatro", AppStateList, kDefaultDisplayStyleName);
  // Read anew at each creation, so the screen shows what the program's folder holds and not a text
  // fixed in the code.
  const TSystemVersion version = ReadSystemVersion(ProgramFolder);
  lblVersion_->setText(AnsiToQString(VersionCaption(version.VersionText)));
  // With an empty release text the label still shows the word "Released".
  lblReleaseDate_->setText(QStringLiteral("Released ") + AnsiToQString(version.ReleaseText));
  lblSiteCompanyName_->setText(AnsiToQString(site.CompanyName));
  lblSiteAddress_->setText(AnsiToQString(site.CompanyAddress));
  lblSiteCityStateZip_->setText(AnsiToQString(site.CompanyCityStateZip));
}

}  // namespace kv
