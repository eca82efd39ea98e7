// The view of the one-field screen (PinOperationModel): a headline, the field with its label, a
// hint, the message line, Continue and Cancel, and where the model offers them the QR code actions.
// It draws the model's state and hands it the field's text, the keys, the clicks and the texts of
// the QR codes it read.
#pragma once

#include "app/core/screens/PinOperationModel.h"
#include "app/qt/screens/RHGenericChildDialog.h"
#include "frontend/GreyImage.h"

class QDragEnterEvent;
class QDropEvent;
class QMimeData;

class QLabel;
class QLineEdit;
class QWidget;

namespace ov::app {

class ButtonST;

class PinOperationDialog : public RHGenericChildDialog {
  Q_OBJECT

 public:
  PinOperationDialog(QObject* receiver, const QString& objectName);

  QWidget* initialFocus() const override;
  bool onEscape() override;
  void ShowChildDialog(bool show) override;

  // An enrollment string handed over at start-up, taken by the next showing of variant 36.
  void setURLEnrollmentString(const QString& text);

  void OnBnClickedContinuebtn();
  void OnBnClickedCancelbtn();
  // The enrollment string from a QR code: on the screen, in an image file, on the clipboard.
  void OnScanQrCode();
  void OnQrFromImage();
  void OnQrFromClipboard();
  // Reads the codes in the image file at `path` and hands them to the model.
  void readQrImageFile(const QString& path);

 protected:
  void OnDestroy() override;
  void refresh() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  PinOperationModel& pinModel() const { return ModelOf<PinOperationModel>(*this); }
  QWidget* widgetFor(PinOperationModel::Control control) const;
  // Hands the field's text to the model, leaving no copy behind.
  void forwardEdit(bool byUser);
  void drawField();
  // Hands the texts of the codes in `decoded` (or why it could not be read) to the model.
  void readQrCodes(const frontend::DecodedImage& decoded);
  // The image file a drop carries, when it is one we read.
  QString droppedImage(const QMimeData* data) const;

  QLabel* m_headline;
  QLabel* m_fieldLabel;
  QLineEdit* m_edit;
  QLabel* m_hint;
  QLabel* m_message;
  ButtonST* m_continue;
  ButtonST* m_cancel;
  QWidget* m_qrRow;
  ButtonST* m_scanQr;
  ButtonST* m_qrImage;
  ButtonST* m_qrClipboard;
  // A Wayland screenshot on its way (the portal asks the user first).
  bool m_portalBusy = false;
  unsigned m_focusRequest = 0;
  // Set while refresh() writes the field, so that its own change is not handed back.
  bool m_drawing = false;
};

}  // namespace ov::app
