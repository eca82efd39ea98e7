/*
 * Builds the one-field screen's widgets and redraws them from PinOperationModel on every
 * refresh(). It hands the model the field's text, the Enter and arrow keys, the button clicks, and
 * the texts of QR codes read from the screen, an image file, a dropped file or the clipboard. Each
 * user action calls into the model and then refresh(), which rereads the whole state. m_drawing
 * keeps the field's own redraw from being handed back as an edit, and m_focusRequest turns a new
 * focus request from the model into a single focus move. Every copy of the field's text made here
 * is wiped after it is handed over.
 */
#include "app/qt/screens/PinOperationDialog.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "app/qt/QrImages.h"
#include "app/qt/Strings.h"
#include "app/qt/Theme.h"
#include "app/qt/widgets/ButtonST.h"
#include "frontend/QrCodeReader.h"

namespace ov::app {
namespace {

// A QString's characters as a wide text; the caller wipes it.
std::wstring Wide(const QString& text) {
  // A buffer of size() characters is always big enough for toWCharArray, which returns how many
  // characters it wrote; that count is smaller where wchar_t is 32 bits and surrogate pairs
  // collapse into one, so resize cuts off the unused tail.
  std::wstring wide(static_cast<std::size_t>(text.size()), L'\0');
  wide.resize(static_cast<std::size_t>(text.toWCharArray(wide.data())));
  return wide;
}

// The label's text is written only when it differs from what is shown, and the accessible name is
// set each time to the same text, so a screen reader reads what is on screen.
void SetText(QLabel* label, const Text& text) {
  const QString shown = Str(text);
  if (label->text() != shown) label->setText(shown);
  label->setAccessibleName(shown);
}

}  // namespace

// Lays the widgets out top to bottom: headline, field label, field, hint, the hidden QR row,
// message, a stretch, then Continue and Cancel on one row. The tab cycle runs field, the three QR
// buttons, Continue, Cancel.
PinOperationDialog::PinOperationDialog(QObject* receiver, const QString& objectName)
    : RHGenericChildDialog(receiver, objectName, std::make_unique<PinOperationModel>()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(theme::DluX(12), theme::DluY(12), theme::DluX(12), theme::DluY(10));
  layout->setSpacing(theme::DluY(5));
  m_headline = new QLabel(this);
  m_headline->setObjectName(QStringLiteral("headline"));
  theme::StyleHeadline(m_headline);
  m_fieldLabel = new QLabel(this);
  m_fieldLabel->setObjectName(QStringLiteral("fieldLabel"));
  theme::StyleFieldLabel(m_fieldLabel);
  m_edit = new QLineEdit(this);
  m_edit->setObjectName(QStringLiteral("edit"));
  m_edit->setFont(theme::Helvetica(12));
  theme::SetTextColour(m_edit, theme::kValue);
  m_edit->setMinimumHeight(theme::DluY(14));
  // The label's mnemonic moves the focus to the field.
  m_fieldLabel->setBuddy(m_edit);
  m_hint = new QLabel(this);
  m_hint->setObjectName(QStringLiteral("hint"));
  theme::StyleHint(m_hint);
  m_hint->hide();
  m_message = new QLabel(this);
  m_message->setObjectName(QStringLiteral("message"));
  theme::StyleError(m_message);
  layout->addWidget(m_headline);
  layout->addSpacing(theme::DluY(4));
  layout->addWidget(m_fieldLabel);
  layout->addWidget(m_edit);
  layout->addWidget(m_hint);
  // The QR code actions, on the screen that asks for the enrollment string.
  m_qrRow = new QWidget(this);
  m_qrRow->setObjectName(QStringLiteral("qrActions"));
  auto* qrLayout = new QHBoxLayout(m_qrRow);
  qrLayout->setContentsMargins(0, 0, 0, 0);
  m_scanQr = new ButtonST(QStringLiteral("scanQrButton"), ButtonST::Look::Secondary, m_qrRow);
  m_qrImage = new ButtonST(QStringLiteral("qrImageButton"), ButtonST::Look::Secondary, m_qrRow);
  m_qrClipboard =
      new ButtonST(QStringLiteral("qrClipboardButton"), ButtonST::Look::Secondary, m_qrRow);
  m_scanQr->setText(Str(kStrScanQrCode));
  m_qrImage->setText(Str(kStrQrFromImage));
  m_qrClipboard->setText(Str(kStrQrFromClipboard));
  qrLayout->addWidget(m_scanQr);
  qrLayout->addWidget(m_qrImage);
  qrLayout->addWidget(m_qrClipboard);
  qrLayout->addStretch(1);
  m_qrRow->hide();
  layout->addWidget(m_qrRow);
  layout->addWidget(m_message);
  layout->addStretch(1);
  auto* buttons = new QHBoxLayout();
  m_continue = new ButtonST(QStringLiteral("continueButton"), ButtonST::Look::Primary, this);
  m_cancel = new ButtonST(QStringLiteral("cancelButton"), ButtonST::Look::Secondary, this);
  buttons->addWidget(m_continue);
  buttons->addWidget(m_cancel);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  addToCycle(m_edit);
  addToCycle(m_scanQr);
  addToCycle(m_qrImage);
  addToCycle(m_qrClipboard);
  addToCycle(m_continue);
  addToCycle(m_cancel);
  // The filter lets eventFilter see Enter and the arrow keys before QLineEdit acts on them.
  m_edit->installEventFilter(this);
  connect(m_continue, &QPushButton::clicked, this, &PinOperationDialog::OnBnClickedContinuebtn);
  connect(m_cancel, &QPushButton::clicked, this, &PinOperationDialog::OnBnClickedCancelbtn);
  connect(m_scanQr, &QPushButton::clicked, this, &PinOperationDialog::OnScanQrCode);
  connect(m_qrImage, &QPushButton::clicked, this, &PinOperationDialog::OnQrFromImage);
  connect(m_qrClipboard, &QPushButton::clicked, this, &PinOperationDialog::OnQrFromClipboard);
  // "From clipboard" is there only while the clipboard holds an image.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { refresh(); });
  // A drag is still accepted only when droppedImage finds a single local image file.
  setAcceptDrops(true);
  // The model keeps the field's text, however it changed; only typing counts as activity.
  connect(m_edit, &QLineEdit::textChanged, this, [this] {
    if (!m_drawing) forwardEdit(false);
  });
  // A typed change emits both textChanged and textEdited, so it reaches the model twice, once with
  // byUser false and once with true; a programmatic change other than drawField's emits only
  // textChanged.
  connect(m_edit, &QLineEdit::textEdited, this, [this] { forwardEdit(true); });
}

// Converts the text to wide characters for the model, then overwrites both the wide copy and the
// QString copy, so no copy outlives this call.
void PinOperationDialog::forwardEdit(bool byUser) {
  QString text = m_edit->text();
  std::wstring wide = Wide(text);
  pinModel().OnEditChange(wide, byUser);
  SecretText::Wipe(wide);
  WipeQString(text);
}

// Maps the model's control to its widget. Screen falls through to the dialog itself, so focusing
// it takes the focus off every control.
QWidget* PinOperationDialog::widgetFor(PinOperationModel::Control control) const {
  switch (control) {
    case PinOperationModel::Control::Field:
      return m_edit;
    case PinOperationModel::Control::Continue:
      return m_continue;
    case PinOperationModel::Control::Cancel:
      return m_cancel;
    case PinOperationModel::Control::Screen:
      break;
  }
  return const_cast<PinOperationDialog*>(this);
}

QWidget* PinOperationDialog::initialFocus() const { return widgetFor(pinModel().initialFocus()); }

// The wide copy is wiped once the model has taken it; the caller's QString is left as it is.
void PinOperationDialog::setURLEnrollmentString(const QString& text) {
  std::wstring wide = Wide(text);
  pinModel().setURLEnrollmentString(wide);
  SecretText::Wipe(wide);
}

void PinOperationDialog::OnDestroy() { refresh(); }

// Writes the model's field into the edit only when it differs. The old text is first overwritten
// with as many null characters, then replaced or cleared. m_drawing stays set through both writes,
// so textChanged does not forward them. Both local copies are wiped whether or not anything
// changed.
void PinOperationDialog::drawField() {
  const PinOperationModel& model = pinModel();
  QString shown = ToQString(model.field());
  QString current = m_edit->text();
  if (current != shown) {
    m_drawing = true;
    // QLineEdit keeps its text (and undo history) in its own buffers: overwrite, then set.
    if (!current.isEmpty()) m_edit->setText(QString(current.size(), QChar(u'\0')));
    if (shown.isEmpty()) {
      m_edit->clear();
    } else {
      m_edit->setText(shown);
    }
    m_drawing = false;
  }
  WipeQString(shown);
  WipeQString(current);
}

// Redraws every widget from the model. Focus moves only when the model's focus request differs
// from the last one seen and the dialog is visible. The request is recorded even while hidden, so
// it is not replayed when the dialog is shown later. Focus on a control is set last, after that
// control may just have been enabled or shown.
void PinOperationDialog::refresh() {
  const PinOperationModel& model = pinModel();
  const bool newFocus = model.focusRequest() != m_focusRequest;
  m_focusRequest = model.focusRequest();
  const bool moveFocus = newFocus && isVisible();
  // The focus leaves the field before it closes; Qt would otherwise hand it to the next button.
  if (moveFocus && model.focus() == PinOperationModel::Control::Screen) setFocus();
  m_headline->setText(Str(model.headline()));
  m_fieldLabel->setText(Str(model.fieldLabel()));
  m_edit->setAccessibleName(m_fieldLabel->text());
  m_edit->setEchoMode(model.masked() ? QLineEdit::Password : QLineEdit::Normal);
  // setMaxLength truncates text beyond the limit, so it is called only when the limit changes.
  if (m_edit->maxLength() != model.maxLength()) m_edit->setMaxLength(model.maxLength());
  m_edit->setEnabled(model.fieldEnabled());
  // The field is drawn after its echo mode and length limit, so new text is masked and limited by
  // the new settings.
  drawField();
  SetText(m_hint, model.hint());
  m_hint->setVisible(model.hintVisible());
  SetText(m_message, model.message());
  m_continue->setText(Str(model.continueText()));
  m_continue->setEnabled(model.continueEnabled());
  m_cancel->setText(Str(model.cancelText()));
  m_cancel->setVisible(model.cancelVisible());
  const bool qr = model.offersQrCodes();
  m_qrRow->setVisible(qr);
  // mimeData() can be null. This check also runs on each clipboard change, through the dataChanged
  // connection.
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  m_qrClipboard->setVisible(qr && copied != nullptr && copied->hasImage());
  // Scanning is disabled while a portal request is pending; OnScanQrCode also refuses a second
  // request then.
  m_scanQr->setEnabled(!m_portalBusy);
  if (moveFocus && model.focus() != PinOperationModel::Control::Screen) {
    widgetFor(model.focus())->setFocus();
  }
}

// The base class shows or hides the dialog first. Only a shown dialog sets its initial focus and
// then tells the model.
void PinOperationDialog::ShowChildDialog(bool show) {
  RHGenericChildDialog::ShowChildDialog(show);
  if (show) {
    initialFocus()->setFocus();
    pinModel().OnShown();
  }
}

// Returns whether the model used Escape, after redrawing whatever the model changed.
bool PinOperationDialog::onEscape() {
  const bool used = pinModel().OnEscape();
  refresh();
  return used;
}

// Enter in the field goes to the model first; returning true when the model used it keeps
// QLineEdit from handling it, otherwise the key passes on. Arrow keys are only reported to the
// model and always pass on, so the cursor still moves.
bool PinOperationDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      const bool used = pinModel().OnFieldKey(PinOperationModel::FieldKey::Enter);
      refresh();
      if (used) return true;
    } else if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
               key == Qt::Key_Down) {
      pinModel().OnFieldKey(PinOperationModel::FieldKey::Arrow);
    }
  }
  return RHGenericChildDialog::eventFilter(watched, event);
}

// Hands a copy of the field's text to the model, wipes both copies, then redraws.
void PinOperationDialog::OnBnClickedContinuebtn() {
  QString text = m_edit->text();
  std::wstring wide = Wide(text);
  pinModel().OnBnClickedContinuebtn(wide);
  SecretText::Wipe(wide);
  WipeQString(text);
  refresh();
}

// A decode failure reaches the model as the string id of its error. Otherwise every QR text found
// is passed on, possibly none. Either way the view redraws.
void PinOperationDialog::readQrCodes(const frontend::DecodedImage& decoded) {
  if (decoded.error != frontend::ImageError::None) {
    pinModel().OnQrImageFailed(frontend::ImageErrorStringId(decoded.error));
  } else {
    // Decoded here on the UI thread: a screen-size image takes well under a second.
    std::vector<std::string> texts = frontend::ReadQrCodes(decoded.image);
    pinModel().OnQrCodesRead(texts);
  }
  refresh();
}

void PinOperationDialog::readQrImageFile(const QString& path) {
  // The file system's own encoding of the name, not UTF-8 regardless.
  readQrCodes(frontend::ReadGreyImageFile(QFile::encodeName(path).toStdString()));
}

// On Wayland the capture is a portal request that finishes later. m_portalBusy is true from a
// successful start until finished arrives, and a click in between does nothing. An empty path or a
// failed start is reported as kStrScreenNotCaptured. Elsewhere all screens are grabbed at once,
// and their texts are gathered into one list.
void PinOperationDialog::OnScanQrCode() {
  if (OnWayland()) {
    if (m_portalBusy) return;
    auto* request = new PortalScreenshot(this);
    connect(request, &PortalScreenshot::finished, this, [this, request](const QString& path) {
      // deleteLater, because the request is still emitting this signal.
      request->deleteLater();
      m_portalBusy = false;
      if (path.isEmpty()) {
        pinModel().OnQrImageFailed(kStrScreenNotCaptured);
        refresh();
        return;
      }
      readQrImageFile(path);
      // The screenshot is read completely before RemoveIfTemporary is called on its path.
      RemoveIfTemporary(path);
    });
    // start() reports whether the request went out. The flag is set before refresh(), so the scan
    // button is disabled at once.
    m_portalBusy = request->start();
    if (!m_portalBusy) {
      request->deleteLater();
      pinModel().OnQrImageFailed(kStrScreenNotCaptured);
    }
    refresh();
    return;
  }
  // Every screen's codes, screen after screen.
  std::vector<std::string> texts;
  // grabbed records whether at least one screen converted; a screen that fails is skipped. If none
  // converts, the capture is reported as failed. Converted screens without codes still hand the
  // model an empty list.
  bool grabbed = false;
  for (const QImage& screen : GrabScreens()) {
    const frontend::DecodedImage decoded = GreyFromQImage(screen);
    if (decoded.error != frontend::ImageError::None) continue;
    grabbed = true;
    for (std::string& text : frontend::ReadQrCodes(decoded.image)) texts.push_back(std::move(text));
  }
  if (grabbed) {
    pinModel().OnQrCodesRead(texts);
  } else {
    pinModel().OnQrImageFailed(kStrScreenNotCaptured);
  }
  refresh();
}

void PinOperationDialog::OnQrFromImage() {
  const QString path = FileDialogs::OpenImage(this);
  // An empty path from the file dialog is ignored, so the model hears nothing.
  if (!path.isEmpty()) readQrImageFile(path);
}

void PinOperationDialog::OnQrFromClipboard() {
  readQrCodes(GreyFromQImage(QGuiApplication::clipboard()->image()));
}

// A drop counts only when the model offers QR codes and the data holds exactly one URL, a local
// file with an image name. Anything else gives an empty path, which both drag handlers treat as a
// refusal; two image files dragged at once are refused, for example.
QString PinOperationDialog::droppedImage(const QMimeData* data) const {
  if (!pinModel().offersQrCodes() || data == nullptr || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
  const QString path = urls.front().toLocalFile();
  return IsImageFileName(path) ? path : QString();
}

void PinOperationDialog::dragEnterEvent(QDragEnterEvent* event) {
  if (!droppedImage(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// droppedImage is asked again here; an empty answer leaves the drop unaccepted.
void PinOperationDialog::dropEvent(QDropEvent* event) {
  const QString path = droppedImage(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  readQrImageFile(path);
}

// Cancel goes to the model, and the view redraws whatever the model changed.
void PinOperationDialog::OnBnClickedCancelbtn() {
  pinModel().OnBnClickedCancelbtn();
  refresh();
}

}  // namespace ov::app
