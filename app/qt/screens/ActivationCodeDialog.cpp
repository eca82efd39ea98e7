/*
 * Builds the Qt view of the activation-code screen and keeps it in step with its
 * ActivationCodeModel. Each button, the Copy shortcut and the clipboard's secretGone signal call
 * into the model and then refresh(). refresh() copies every text, visibility and enabled state
 * from the model onto the widgets. The code label is redrawn only when the model's codeVersion()
 * moves, and the QString that held the earlier code is wiped once the label no longer holds it.
 * Focus goes to Continue only when the model names it, through initialFocus() or a focus request,
 * and only while the button is visible.
 */
#include "app/qt/screens/ActivationCodeDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>
#include <utility>

#include "app/qt/SecretClipboard.h"
#include "app/qt/Strings.h"
#include "app/qt/Theme.h"
#include "app/qt/widgets/ButtonST.h"

namespace ov::app {

ActivationCodeDialog::ActivationCodeDialog(QObject* receiver, const QString& objectName)
    : RHGenericChildDialog(receiver, objectName, std::make_unique<ActivationCodeModel>()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(theme::DluX(10), theme::DluY(10), theme::DluX(10), theme::DluY(10));
  layout->setSpacing(theme::DluY(6));
  m_headline = new QLabel(this);
  m_headline->setObjectName(QStringLiteral("headline"));
  theme::StyleHeadline(m_headline);
  m_title = new QLabel(this);
  m_title->setObjectName(QStringLiteral("codeTitle"));
  theme::StyleFieldLabel(m_title);
  m_title->setFont(theme::Helvetica(11, true));
  m_code = new QLabel(this);
  m_code->setObjectName(QStringLiteral("code"));
  // Plain text, so a code is never taken for rich-text markup.
  m_code->setTextFormat(Qt::PlainText);
  m_code->setAlignment(Qt::AlignCenter);
  // Without auto-fill the label's Window colour is not painted, and the black background set below
  // would not show.
  m_code->setAutoFillBackground(true);
  // The code cannot be selected in the label; copying it goes through the Copy button or the Copy
  // key.
  m_code->setTextInteractionFlags(Qt::NoTextInteraction);
  {
    QPalette colours = m_code->palette();
    colours.setColor(QPalette::Window, theme::kBlack);
    colours.setColor(QPalette::WindowText, theme::kWhite);
    m_code->setPalette(colours);
  }
  m_code->setMinimumHeight(theme::DluY(26));
  auto* counterRow = new QHBoxLayout();
  m_nextLabel = new QLabel(Str(177), this);
  m_nextLabel->setObjectName(QStringLiteral("nextPasscodeLabel"));
  m_seconds = new QLabel(this);
  m_seconds->setObjectName(QStringLiteral("secondsValue"));
  m_secondsLabel = new QLabel(Str(214), this);
  m_secondsLabel->setObjectName(QStringLiteral("secondsLabel"));
  // The three parts of the counter row share one style and later one visibility flag.
  for (QLabel* label : {m_nextLabel, m_seconds, m_secondsLabel}) {
    theme::StyleValue(label);
    counterRow->addWidget(label);
  }
  m_seconds->setFont(theme::Helvetica(9, true));
  counterRow->addStretch(1);
  m_clockNote = new QLabel(this);
  m_clockNote->setObjectName(QStringLiteral("clockNote"));
  theme::StyleHint(m_clockNote);
  m_clockNote->setWordWrap(true);
  // Hidden until refresh() finds a clock note to show; refresh() also decides the clipboard note's
  // visibility.
  m_clockNote->hide();
  m_hint = new QLabel(this);
  m_hint->setObjectName(QStringLiteral("hint"));
  theme::StyleHint(m_hint);
  m_clipboardNote = new QLabel(this);
  m_clipboardNote->setObjectName(QStringLiteral("clipboardNote"));
  theme::StyleHint(m_clipboardNote);
  m_clipboardNote->hide();
  auto* buttons = new QHBoxLayout();
  m_continue = new ButtonST(QStringLiteral("continueButton"), ButtonST::Look::Primary, this);
  m_cancel = new ButtonST(QStringLiteral("cancelButton"), ButtonST::Look::Secondary, this);
  m_cancel->setText(Str(109));
  m_copy = new ButtonST(QStringLiteral("copyButton"), ButtonST::Look::Secondary, this);
  m_copy->setText(Str(kStrCopy));
  buttons->addWidget(m_continue);
  buttons->addWidget(m_cancel);
  buttons->addWidget(m_copy);
  buttons->addStretch(1);
  layout->addWidget(m_headline);
  layout->addWidget(m_title);
  layout->addWidget(m_code);
  layout->addLayout(counterRow);
  layout->addWidget(m_clockNote);
  layout->addWidget(m_hint);
  layout->addWidget(m_clipboardNote);
  layout->addStretch(1);
  layout->addLayout(buttons);
  addToCycle(m_continue);
  addToCycle(m_cancel);
  addToCycle(m_copy);
  connect(m_copy, &QPushButton::clicked, this, &ActivationCodeDialog::copyCode);
  auto* copyKey = new QShortcut(QKeySequence::Copy, this);
  copyKey->setContext(Qt::WindowShortcut);  // while the code is shown, wherever the focus is
  connect(copyKey, &QShortcut::activated, this, &ActivationCodeDialog::copyCode);
  // The note that the code is on the clipboard lasts as long as the code does there.
  connect(&SecretClipboard::Instance(), &SecretClipboard::secretGone, this, [this] {
    model().OnSecretGone();
    refresh();
  });
  connect(m_continue, &QPushButton::clicked, this, &ActivationCodeDialog::OnBnClickedContinuebtn);
  connect(m_cancel, &QPushButton::clicked, this, &ActivationCodeDialog::OnBnClickedCancelbtn);
}

void ActivationCodeDialog::copyCode() {
  model().copyCode();
  refresh();
}

void ActivationCodeDialog::OnBnClickedContinuebtn() {
  model().OnBnClickedContinuebtn();
  refresh();
}

void ActivationCodeDialog::OnBnClickedCancelbtn() {
  model().OnBnClickedCancelbtn();
  refresh();
}

void ActivationCodeDialog::ShowChildDialog(bool show) {
  // When hiding, the model hears before the base hides the screen; when showing, it hears after
  // the base has shown it, so the refresh that follows draws the state the model set for a visible
  // screen.
  if (!show) model().OnShowing(false);
  RHGenericChildDialog::ShowChildDialog(show);
  if (show) model().OnShowing(true);
  refresh();
  // Focus goes to Continue only when the model wants it there and the button is visible.
  if (show && model().initialFocus() == ActivationCodeModel::Control::Continue &&
      m_continue->isVisible()) {
    m_continue->setFocus();
  }
}

void ActivationCodeDialog::OnDestroy() {
  // The model let go of the code: the label lets go of it, and the wipe reaches the last copy.
  refresh();
}

QWidget* ActivationCodeDialog::initialFocus() const {
  // Null when the model names another control, leaving the choice of focus to the caller.
  return model().initialFocus() == ActivationCodeModel::Control::Continue ? m_continue : nullptr;
}

void ActivationCodeDialog::showCode() {
  // The old text stays in previous until the label has the new one, so the wipe below does not
  // remove a string the label still uses.
  QString previous = std::exchange(m_shownCode, ToQString(model().code()));
  m_shownVersion = model().codeVersion();
  m_code->setText(m_shownCode);
  // A screen reader reads the code itself.
  m_code->setAccessibleName(m_shownCode);
  // The label let go of the previous code, so the wipe reaches its last copy.
  WipeQString(previous);
}

void ActivationCodeDialog::refresh() {
  const ActivationCodeModel& state = model();
  // A passcode is drawn at 24 points and other codes at 12; the font is set only when the size
  // changes.
  const int codeSize = state.isPasscode() ? 24 : 12;
  if (codeSize != m_codeSize) {
    m_codeSize = codeSize;
    m_code->setFont(theme::Helvetica(codeSize, true));
  }
  // Comparing versions instead of texts means the code is copied out of the model only when it has
  // changed, which keeps the number of copies of the secret down.
  if (m_shownVersion != state.codeVersion()) showCode();
  m_headline->setText(Str(state.headline));
  m_headline->setVisible(state.headlineShown);
  m_title->setText(Str(state.title));
  m_hint->setText(Str(state.hint));
  m_hint->setVisible(state.hintShown);
  const QString note = Str(state.clipboardNote);
  m_clipboardNote->setText(note);
  m_clipboardNote->setAccessibleName(note);
  m_clipboardNote->setVisible(state.clipboardNoteShown);
  m_continue->setText(Str(state.continueText));
  m_continue->setEnabled(state.continueEnabled);
  m_continue->setVisible(state.continueShown);
  m_cancel->setVisible(state.cancelShown);
  for (QLabel* label : {m_nextLabel, m_seconds, m_secondsLabel}) {
    label->setVisible(state.counterShown);
  }
  // The counter text arrives as a std::string and is read as UTF-8.
  const QString seconds = QString::fromStdString(state.counterText());
  m_seconds->setText(seconds);
  m_seconds->setAccessibleName(seconds);
  const QString clock = Str(state.clockNote);
  m_clockNote->setText(clock);
  m_clockNote->setAccessibleName(clock);
  // The clock note's visibility follows whether its text is empty, not a separate flag from the
  // model.
  m_clockNote->setVisible(!clock.isEmpty());
  // As in ShowChildDialog, focus moves only when the request names Continue and the button is
  // shown.
  if (model().takeFocusRequest() == ActivationCodeModel::Control::Continue &&
      m_continue->isVisible()) {
    m_continue->setFocus();
  }
}

}  // namespace ov::app
