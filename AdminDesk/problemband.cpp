/*
 * Builds the problem band's widgets and fits its texts to a width. Show takes a notice: it hides
 * or shows the band, picks the colour by whether a fault is pending, and stores the heading and
 * the latest line. FitTo must then be called with the band's width; it lays the stored texts out
 * and returns the height the band needs. TextInLines does the cutting to a fixed number of lines.
 */
#include "problemband.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include "problemnotice.h"

namespace {

// The style reaches only the frame named problemBand and the labels inside it.
QString BandStyle(LogNews news) {
  return QString("QFrame#problemBand { background-color: %1; } QFrame#problemBand QLabel { color: white; }")
      .arg(ColourOf(news).name());
}
constexpr int kMargin = 6;
constexpr int kSpacing = 10;

QLabel* TextLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);  // a server's line is never read as markup
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

QString TextInLines(const QString& given, const QFont& font, int width, int maxLines) {
  QString text = given;
  for (QChar& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';  // the lines are the band's own
  // Each line is laid out at the full width. With maxLines 3, the first two lines are taken as
  // they break, and the third holds all the rest, elided at the right.
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // On the last allowed line, everything from its start onward is squeezed into one elided line,
    // and laying out stops.
    if (lines.size() + 1 == maxLines) {
      lines << QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines.join('\n');
}

ProblemBand::ProblemBand(QWidget* parent) : QFrame(parent) {
  setObjectName("problemBand");
  heading = TextLabel(this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  text = TextLabel(this);
  openLog = new QPushButton("Журнал сервера", this);
  acknowledge = new QPushButton("Принято", this);
  // The band tells; the keyboard stays where the administrator works.
  openLog->setFocusPolicy(Qt::NoFocus);
  acknowledge->setFocusPolicy(Qt::NoFocus);
  auto* texts = new QVBoxLayout;
  texts->addWidget(heading);
  texts->addWidget(text);
  texts->addStretch();
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(openLog);
  buttons->addWidget(acknowledge);
  buttons->addStretch();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  row->setSpacing(kSpacing);
  row->addLayout(texts, 1);
  row->addLayout(buttons);
  connect(openLog, &QPushButton::clicked, this, &ProblemBand::openLogPressed);
  connect(acknowledge, &QPushButton::clicked, this, &ProblemBand::acknowledgePressed);
  hide();
}

void ProblemBand::Show(const ProblemNotice& notice) {
  setVisible(notice.Pending());
  if (!notice.Pending()) return;
  // The colour comes from whether any fault is still pending, not from the latest line.
  setStyleSheet(BandStyle(notice.FaultPending() ? LogNews::Fault : LogNews::Recovery));
  mHeading = notice.Heading();
  mText = notice.Latest();
  // The tool tip keeps the whole latest line that the label may cut.
  text->setToolTip(mText);
}

int ProblemBand::TextWidth(int width) const {
  const int buttons = qMax(openLog->sizeHint().width(), acknowledge->sizeHint().width());
  // The width left for the text: band width minus both margins, one spacing and the wider button.
  // For example, 600 − 12 − 10 − 120 = 458. It is never below 1.
  return qMax(1, width - 2 * kMargin - kSpacing - buttons);
}

int ProblemBand::FitTo(int width) {
  const int room = TextWidth(width);
  heading->setText(TextInLines(mHeading, heading->font(), room, kHeadingLines));
  text->setText(TextInLines(mText, text->font(), room, kTextLines));
  layout()->activate();
  // The larger of the minimum and the preferred height, so neither cut lines nor buttons are
  // squeezed.
  return qMax(layout()->minimumSize().height(), layout()->sizeHint().height());
}
