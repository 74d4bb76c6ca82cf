#include "platform/url.h"

#include <QUrl>

namespace quillop {

namespace {

QUrl toQUrl(const std::string& text) {
    return QUrl(QString::fromStdString(text), QUrl::StrictMode);
}

}  // namespace

Url::Url(std::string text) : text_(std::move(text)) {}

std::optional<Url> Url::parse(const std::string& text) {
    QUrl url = toQUrl(text);
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    return Url(text);
}

Url Url::fromFilePath(const std::string& path) {
    QUrl url;
    if (path.starts_with('/')) {
        // With an empty host, so that a path starting with "//" stays a path rather than naming
        // a host ("file:////server/share"); QUrl::fromLocalFile reads it as a network share.
        url.setScheme("file");
        url.setHost("");
        url.setPath(QString::fromStdString(path), QUrl::DecodedMode);
    } else {
        url = QUrl::fromLocalFile(QString::fromStdString(path));
    }
    // Percent-encoded, so that a path with blanks, "#" or "?" parses back to the same path.
    return Url(url.toString(QUrl::FullyEncoded).toStdString());
}

std::optional<std::string> Url::host() const {
    // Without EncodeUnicode the parser shows the names of some top-level domains decoded.
    QString host = toQUrl(text_).host(QUrl::EncodeUnicode);
    if (host.isEmpty()) return std::nullopt;
    return host.toStdString();
}

std::string Url::scheme() const { return toQUrl(text_).scheme().toStdString(); }

std::string Url::path() const { return toQUrl(text_).path(QUrl::FullyDecoded).toStdString(); }

bool Url::isFileUrl() const { return toQUrl(text_).isLocalFile(); }

}  // namespace quillop
