// Where the desktop application finds images that may hold a QR code: the screen (a grab of its
// image on X11; on Wayland the desktop portal's screenshot, which asks the user first), an image
// file the user picks (the dialog behind a seam a test can answer, like the message boxes), and
// the clipboard. Images the toolkit holds become the grey pixels the reader takes.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "frontend/GreyImage.h"

class QWidget;

namespace ov::app {

class FileDialogs {
 public:
  // Answers in place of the dialog: the chosen path, or an empty one for Cancel.
  using Handler = std::function<QString(const QString& caption, const QString& filter)>;

  // A PNG or JPEG file to open, or an empty path when the user cancelled.
  static QString OpenImage(QWidget* parent);
  // Installs a handler in place of the real dialog; an empty one restores it.
  static void SetHandler(Handler handler);
};

// The image's pixels in grey; TooLarge past the decoder's limit, so that every source of images
// keeps the same bound.
frontend::DecodedImage GreyFromQImage(const QImage& image);

// Whether an image file dropped or picked is one we read, by its name.
bool IsImageFileName(const QString& path);

// The application runs on a Wayland compositor, where no program may read the screen by itself.
bool OnWayland();

// The image of every screen, top left first; empty images for screens that could not be grabbed.
QList<QImage> GrabScreens();

// One screenshot request to the desktop portal (org.freedesktop.portal.Screenshot), interactive so
// that the desktop asks the user and lets them choose what to share. finished() comes once: with
// the file's path, or an empty one when the user declined or the portal failed.
class PortalScreenshot : public QObject {
  Q_OBJECT

 public:
  explicit PortalScreenshot(QObject* parent = nullptr);
  // Sends the request; false when no portal answered (finished() then does not come).
  bool start();

 signals:
  void finished(const QString& path);

 private slots:
  void onResponse(uint response, const QVariantMap& results);

 private:
  bool watch(const QString& requestPath);
  QString m_requestPath;
  bool m_done = false;
};

// Removes a screenshot the portal saved, when it lies in a temporary folder (a file saved in the
// user's pictures is theirs to keep).
void RemoveIfTemporary(const QString& path);

}  // namespace ov::app
