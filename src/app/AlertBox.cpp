/*
 * Shows an alert that is driven entirely by the signals of AlarmRules. The rules set its text,
 * time stamp and caption, show and hide it, start and stop its flashing, and start and stop its
 * sound. While flashing, a 125 ms timer swaps the colours of the text box on each tick of the
 * rules' flash counter. Sound plays through SoundBlocks, which calls back to raise the box on top
 * and asks the rules whether the alarm is armed or an exit is pending. load() runs once to hide
 * the box; unload() runs once at shutdown, after which a close passes through to QWidget.
 */
#include "app/AlertBox.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "alarm/AlarmTexts.h"
#include "alarm/WavLength.h"
#include "monitor/AlarmRules.h"
#include "shared/Clock.h"
#include "shared/Formatting.h"
#include "shared/PlainText.h"
#include "shared/ResourceImages.h"
#include "shared/WindowKeys.h"

namespace {
// Colours only the box's Base and Text roles, leaving the rest of its palette unchanged.
void setColours(QLineEdit* box, const QColor& back, const QColor& text) {
  QPalette p = box->palette();
  p.setColor(QPalette::Base, back);
  p.setColor(QPalette::Text, text);
  box->setPalette(p);
}
}  // namespace

// chosenSoundFile_ is declared before blocks_, so it is already moved in when its copy is handed
// to the SoundBlocks hooks.
AlertBox::AlertBox(const Clock& clock, AlarmRules& rules, SoundPlayer& player,
                   std::function<std::optional<QString>()> chosenSoundFile,
                   std::function<void()> decideIfLoop, QWidget* parent)
    : QWidget(parent),
      clock_(clock),
      rules_(rules),
      chosenSoundFile_(std::move(chosenSoundFile)),
      blocks_(player,
              SoundBlocks::Hooks{[this] { MakeTopMost(); }, chosenSoundFile_,
                                 [this] { return rules_.settings().armed; },
                                 [this] { return rules_.state().exitPending; }, std::move(decideIfLoop)},
              this) {
  setObjectName(QStringLiteral("AlarmForm"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // Escape behaves like the close box: it dismisses a sounding alert and is ignored otherwise.
  closeOnEscape(*this, [this] { closeBoxClicked(); });

  Text1 = new QLineEdit(this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setReadOnly(true);
  Text1->setAlignment(Qt::AlignCenter);
  QFont big = Text1->font();
  big.setBold(true);
  big.setPointSizeF(13.5);
  Text1->setFont(big);
  Text1->setAccessibleName(QStringLiteral("Alert"));

  Picture1 = new QFrame(this);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  Picture1->setFocusPolicy(Qt::StrongFocus);
  Picture1->setAccessibleName(QStringLiteral("Alert time"));
  Label1 = new QLabel(Picture1);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignCenter);
  QFont small = Label1->font();
  small.setBold(true);
  small.setPointSizeF(9.75);
  Label1->setFont(small);
  auto* pictureLayout = new QVBoxLayout(Picture1);
  pictureLayout->addWidget(Label1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Text1);
  layout->addWidget(Picture1, 1);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(FlashIntervalMs);
  connect(Timer1, &QTimer::timeout, this, &AlertBox::flashTick);

  // The stamp tells when the alert text was last set, so it follows a change
  // of direction during one alert.
  connect(Text1, &QLineEdit::textChanged, this,
          [this] { Label1->setText(QStringLiteral("Alert: ") + fmt::generalDateTime(clock_.now())); });

  showLabelsAsPlainText(this);
  resize(WidthPx, HeightPx);
  // Runs last, because the connections target Text1, Label1 and Timer1, which must already exist.
  followRules();
}

void AlertBox::followRules() {
  connect(&rules_, &AlarmRules::alertTextChanged, Text1, &QLineEdit::setText);
  connect(&rules_, &AlarmRules::alertStampChanged, Label1, &QLabel::setText);
  connect(&rules_, &AlarmRules::alertCaptionChanged, this, &QWidget::setWindowTitle);
  connect(&rules_, &AlarmRules::alertRaised, this, &AlertBox::showForAlert);
  connect(&rules_, &AlarmRules::alertEnded, this, &AlertBox::hideAfterAlert);
  // qOverload<> picks the start() that takes no argument, so the timer keeps its FlashIntervalMs
  // interval.
  connect(&rules_, &AlarmRules::flashingStarted, Timer1, qOverload<>(&QTimer::start));
  connect(&rules_, &AlarmRules::flashingStopped, Timer1, &QTimer::stop);
  connect(&rules_, &AlarmRules::soundStarted, this, &AlertBox::startSound);
  connect(&rules_, &AlarmRules::soundStopped, this, &AlertBox::stopSound);
}

void AlertBox::showForAlert() { showAlert(); }

void AlertBox::hideAfterAlert() {
  // Hidden first: changing the stay-on-top flag of a visible window shows it anew.
  hide();
  MakeNormal();
}

void AlertBox::startSound() {
  // A second start while a block is sounding is ignored, since togglePlay would end the block
  // instead.
  if (blocks_.sounding()) return;
  // The rules pace the blocks a little beyond the chosen sound's own length,
  // so the sound's end ends each block.
  if (const auto file = chosenSoundFile_())
    if (const auto ms = wavLengthMs(*file)) rules_.setBlockLength(SoundBlocks::PlaysPerBlock * *ms + 500);
  togglePlay();
}

void AlertBox::stopSound() {
  if (blocks_.sounding()) togglePlay();
}

void AlertBox::load() {
  setWindowIcon(resourceIcon(QStringLiteral(":/icons/THERMOMETERSMALL")));
  hide();
}

void AlertBox::togglePlay() { blocks_.togglePlay(); }

void AlertBox::setTopMost(bool on) {
  // Skipping an unchanged flag avoids the hide and reshow that setting window flags causes.
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
  const bool wasVisible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  // Changing window flags hides the window.
  if (wasVisible) show();
}

void AlertBox::MakeTopMost() { setTopMost(true); }

void AlertBox::MakeNormal() { setTopMost(false); }

void AlertBox::showAlert() {
  resize(WidthPx, HeightPx);
  show();
  Picture1->setFocus();
}

void AlertBox::flashTick() {
  // Even ticks give red with black text and odd ticks give blue with white, so one full flash
  // takes 250 ms.
  if (rules_.flashTick() % 2 == 0)
    setColours(Text1, QColor(255, 0, 0), Qt::black);
  else
    setColours(Text1, QColor(0, 0, 255), Qt::white);

  // The text is rewritten only when the rules supply one; otherwise the current text stays.
  if (const auto text = rules_.flashingText()) Text1->setText(*text);
}

void AlertBox::closeBoxClicked() {
  // When no block is sounding, the close box does nothing and the box stays open.
  if (!blocks_.sounding()) return;
  rules_.dismiss();
  togglePlay();
}

void AlertBox::closeEvent(QCloseEvent* event) {
  // A close sent by the program, or any close after unload, really closes the window.
  if (!event->spontaneous() || unloaded_) {
    QWidget::closeEvent(event);
    return;
  }
  // The box stays loaded; closing it dismisses the alert.
  event->ignore();
  closeBoxClicked();
}

void AlertBox::unload() {
  // A repeated unload returns here, so the episode is forgotten only once.
  if (unloaded_) return;
  unloaded_ = true;
  blocks_.shutdown();
  if (blocks_.sounding()) togglePlay();
  rules_.forgetEpisode();
  Timer1->stop();
  hide();
  // The box is already hidden here, so dropping the stay-on-top flag does not show it again.
  MakeNormal();
}
