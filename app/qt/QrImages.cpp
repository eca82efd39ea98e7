/*
 * Provides the desktop application's sources of QR images and turns toolkit images into the grey
 * pixels the reader takes. The open-image dialog goes through a function-local handler, so a test
 * can answer in its place until an empty handler brings back the real QFileDialog. On Wayland a
 * PortalScreenshot sends one Screenshot call to the desktop portal over the session bus, listens
 * for the Response signal on the request's object path, and emits finished once, with a local file
 * path or an empty one. RemoveIfTemporary then deletes that file only when it lies in a temporary
 * folder.
 */
#include "app/qt/QrImages.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QUrl>
#include <cstring>

#include "app/qt/Strings.h"

namespace ov::app {
namespace {

FileDialogs::Handler& FileDialogHandler() {
  // A function-local static is built on first use and is the one object that OpenImage reads and
  // SetHandler replaces.
  static FileDialogs::Handler handler;
  return handler;
}

constexpr const char kPortalService[] = "org.freedesktop.portal.Desktop";
constexpr const char kPortalPath[] = "/org/freedesktop/portal/desktop";

}  // namespace

QString FileDialogs::OpenImage(QWidget* parent) {
  const QString caption = Str(kStrChooseQrImage);
  const QString filter = Str(kStrQrImageFilter);
  // An empty std::function tests false, so the real dialog is used until a handler is installed.
  if (FileDialogHandler()) return FileDialogHandler()(caption, filter);
  return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

void FileDialogs::SetHandler(Handler handler) { FileDialogHandler() = std::move(handler); }

frontend::DecodedImage GreyFromQImage(const QImage& image) {
  frontend::DecodedImage result;
  if (image.isNull()) {
    result.error = frontend::ImageError::Broken;
    return result;
  }
  // Width and height are multiplied in 64 bits, so a large image cannot overflow int before the
  // comparison with the decoder's limit.
  if (static_cast<std::uint64_t>(image.width()) * static_cast<std::uint64_t>(image.height()) >
      frontend::kMaxImagePixels) {
    result.error = frontend::ImageError::TooLarge;
    return result;
  }
  // Transparent parts count as white paper, as the file decoder has them.
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  {
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
  }
  const QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
  result.image.width = grey.width();
  result.image.height = grey.height();
  // Rows are copied one at a time because a Grayscale8 scan line may be padded past the image's
  // width, while the result holds width times height bytes with no padding; a 3 by 2 image gives 6
  // bytes.
  result.image.pixels.resize(static_cast<std::size_t>(grey.width()) * grey.height());
  for (int y = 0; y < grey.height(); ++y) {
    std::memcpy(result.image.pixels.data() + static_cast<std::size_t>(y) * grey.width(),
                grey.constScanLine(y), static_cast<std::size_t>(grey.width()));
  }
  return result;
}

bool IsImageFileName(const QString& path) {
  // The suffix is compared in lower case, so "Code.PNG" counts, while "code.gif" does not.
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == u"png" || suffix == u"jpg" || suffix == u"jpeg";
}

bool OnWayland() { return QGuiApplication::platformName().startsWith(u"wayland"); }

QList<QImage> GrabScreens() {
  QList<QImage> images;
  for (QScreen* screen : QGuiApplication::screens()) images << screen->grabWindow(0).toImage();
  return images;
}

PortalScreenshot::PortalScreenshot(QObject* parent) : QObject(parent) {}

bool PortalScreenshot::watch(const QString& requestPath) {
  // Asking again for the path already watched connects nothing more, so a reply that confirms the
  // predicted path does not add a second connection.
  if (requestPath == m_requestPath) return true;
  m_requestPath = requestPath;
  return QDBusConnection::sessionBus().connect(
      kPortalService, requestPath, QStringLiteral("org.freedesktop.portal.Request"),
      QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
}

bool PortalScreenshot::start() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  // The portal names the request's object after our bus name and this token; watching it before
  // the call means a quick answer is not missed.
  const QString token = QStringLiteral("orvanti%1").arg(QRandomGenerator::global()->generate());
  // A unique bus name such as ":1.42" becomes "1_42" once its colon is dropped and its dots
  // replaced, the form the portal uses in the request path.
  QString sender = bus.baseService().mid(1);
  sender.replace(u'.', u'_');
  watch(QStringLiteral("%1/request/%2/%3").arg(kPortalPath, sender, token));
  QDBusMessage call = QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, QStringLiteral("org.freedesktop.portal.Screenshot"),
      QStringLiteral("Screenshot"));
  // The first argument is the parent window's identifier, left empty here.
  call << QString()
       << QVariantMap{{QStringLiteral("handle_token"), token},
                      {QStringLiteral("interactive"), true},
                      {QStringLiteral("modal"), true}};
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    QDBusPendingReply<QDBusObjectPath> reply = *done;
    done->deleteLater();
    // A failed call finishes with an empty path, unless a Response has already finished the
    // request.
    if (reply.isError()) {
      if (!m_done) {
        m_done = true;
        emit finished(QString());
      }
      return;
    }
    // An older portal picks the path itself.
    watch(reply.value().path());
  });
  return true;
}

void PortalScreenshot::onResponse(uint response, const QVariantMap& results) {
  // m_done keeps finished() to a single emission, whether a Response or a failed call comes first.
  if (m_done) return;
  m_done = true;
  // 0: success; 1: the user cancelled; 2: anything else.
  const QUrl uri(results.value(QStringLiteral("uri")).toString());
  // Only a success that carries a file: URI yields a path; a cancel, another failure or a URI that
  // is not a local file gives an empty string.
  emit finished(response == 0 && uri.isLocalFile() ? uri.toLocalFile() : QString());
}

void RemoveIfTemporary(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath();
  for (const QString& temporary :
       {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
    // Matching the folder exactly, or as a prefix followed by a slash, keeps a folder such as
    // "/tmpfiles" from counting as "/tmp".
    if (folder == temporary || folder.startsWith(temporary + u'/')) {
      QFile::remove(path);
      return;
    }
  }
}

}  // namespace ov::app
