#include "platform/qt/feed_reader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <cstdint>
#include <utility>

namespace quillop {

struct FeedReader::Shared {
    explicit Shared(long long maximum) : maximumSize(maximum) {}

    const long long maximumSize;

    // Touched on the creating thread only.
    QObject answers;  // the answers arrive through its event queue
    std::uint64_t lastRead = 0;
    std::uint64_t awaited = 0;  // the read whose answer is wanted; 0 for none
    std::function<void(const Result&)> done;

    // Touched on the reader's thread only.
    QThread thread;
    QObject* worker = nullptr;  // lives on `thread`; parent of the manager
    QNetworkAccessManager* network = nullptr;
    QPointer<QNetworkReply> reply;
    std::uint64_t running = 0;  // the read `reply` belongs to
    QByteArray body;            // what the running read has taken of the body

    void start(std::uint64_t number, const QUrl& url) {
        abortRunning();
        if (!network) network = new QNetworkAccessManager(worker);
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        running = number;
        reply = network->get(request);
        // Qt reads no more from the socket than this until the bytes are taken, so a body past
        // the maximum is never held whole.
        reply->setReadBufferSize(64 * 1024);
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
                         [this, number] { readSome(number); });
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [this, number] { finished(number); });
    }

    // Takes what has arrived; past the maximum the read ends at once.
    bool readSome(std::uint64_t number) {
        if (!reply || running != number) return false;
        body += reply->read(maximumSize + 1 - body.size());
        if (body.size() <= maximumSize) return true;
        abortRunning();
        answer(number, Result{Result::Status::tooLarge, {}, {}});
        return false;
    }

    void finished(std::uint64_t number) {
        if (!readSome(number)) return;
        QNetworkReply* ended = reply;
        reply.clear();
        ended->deleteLater();
        Result result;
        if (ended->error() == QNetworkReply::NoError) {
            result.status = Result::Status::read;
            result.body = body.toStdString();
        } else {
            result.error = ended->errorString().toStdString();
        }
        body.clear();
        answer(number, std::move(result));
    }

    void abortRunning() {
        if (!reply) return;
        QNetworkReply* ending = reply;
        reply.clear();
        ending->disconnect();
        ending->abort();
        ending->deleteLater();
        body.clear();
    }

    // Hands the answer of read `number` to the creating thread, which drops it when it no
    // longer waits for that read.
    void answer(std::uint64_t number, Result result) {
        QMetaObject::invokeMethod(
            &answers,
            [this, number, result = std::move(result)] {
                if (awaited != number) return;
                awaited = 0;
                const auto callback = std::exchange(done, nullptr);
                callback(result);
            },
            Qt::QueuedConnection);
    }
};

FeedReader::FeedReader(long long maximumSize) : shared_(std::make_unique<Shared>(maximumSize)) {
    Shared* shared = shared_.get();
    shared->thread.setObjectName(QStringLiteral("Quillop feed reader"));
    shared->worker = new QObject;
    shared->worker->moveToThread(&shared->thread);
    // Both run on the reader's thread as its event loop ends.
    QObject::connect(
        &shared->thread, &QThread::finished, shared->worker, [shared] { shared->abortRunning(); },
        Qt::DirectConnection);
    QObject::connect(&shared->thread, &QThread::finished, shared->worker, &QObject::deleteLater);
    shared->thread.start();
}

FeedReader::~FeedReader() {
    cancel();
    shared_->thread.quit();
    shared_->thread.wait();
}

void FeedReader::read(const std::string& address, std::function<void(const Result&)> done) {
    Shared* shared = shared_.get();
    const std::uint64_t number = ++shared->lastRead;
    shared->awaited = number;
    shared->done = std::move(done);
    QMetaObject::invokeMethod(
        shared->worker,
        [shared, number, url = QUrl(QString::fromStdString(address))] {
            shared->start(number, url);
        },
        Qt::QueuedConnection);
}

void FeedReader::cancel() {
    Shared* shared = shared_.get();
    if (!shared->awaited) return;
    const std::uint64_t number = std::exchange(shared->awaited, 0);
    shared->done = nullptr;
    QMetaObject::invokeMethod(
        shared->worker,
        [shared, number] {
            if (shared->running == number) shared->abortRunning();
        },
        Qt::QueuedConnection);
}

}  // namespace quillop
