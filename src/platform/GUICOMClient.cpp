/*
 * Links client processes through the D-Bus session bus: each DBusClientLink opens its own named
 * connection, and BroadcastMessage emits a signal on a fixed path, interface and member that every
 * registered link listens for. RegisterClient attaches one LinkReceiver, which forwards each
 * signal's six arguments to the sink, and returns a number taken from the connection's unique bus
 * name as the cookie that UnregisterClient must be given back. A link holds at most one
 * registration at a time; its destructor drops that registration before closing the connection.
 * Failures surface as EClientLinkError.
 */
#include "platform/GUICOMClient.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <atomic>

namespace platform {

namespace {

// Receives the broadcast signal for one registration.
class LinkReceiver : public QObject {
    Q_OBJECT
public:
    explicit LinkReceiver(std::shared_ptr<IGUIClientAdvise> sink) : sink_(std::move(sink)) {}

public slots:
    void onMessage(const QString& nameEngine, const QString& uid, int localID, const QString& mid,
                   const QString& mString, const QString& mType)
    {
        // Nothing of a sink's failure may cross into the bus library.
        try {
            sink_->OnClientMessage(nameEngine.toStdString(), uid.toStdString(), localID, mid.toStdString(),
                                   mString.toStdString(), mType.toStdString());
        } catch (...) {
        }
    }

private:
    std::shared_ptr<IGUIClientAdvise> sink_;
};

class DBusClientLink final : public IGUICOMClient {
public:
    // Qt reuses an existing connection of the same name, so the counter gives each link a name of
    // its own and thus its own bus connection.
    DBusClientLink()
        : name_(QStringLiteral("e3-client-link-%1").arg(++counter_))
        , connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_))
    {
        if (!connection_.isConnected()) {
            const std::string why = connection_.lastError().message().toStdString();
            // A named connection stays known to Qt even when it failed, so it is removed before
            // throwing.
            QDBusConnection::disconnectFromBus(name_);
            throw EClientLinkError("No session bus for the link between clients" + (why.empty() ? "" : ": " + why));
        }
        // The unique name is ":1.N"; N is unique for the life of the bus.
        const QString unique = connection_.baseService();
        bool ok = false;
        // For ":1.42" the text after the last dot is "42", giving cookie 42; text that is not a
        // number or does not fit int32_t is refused.
        const qlonglong number = unique.mid(unique.lastIndexOf(u'.') + 1).toLongLong(&ok);
        if (!ok || number < 0 || number > INT32_MAX) {
            QDBusConnection::disconnectFromBus(name_);
            throw EClientLinkError("The session bus gave an unexpected connection name: " + unique.toStdString());
        }
        number_ = static_cast<int32_t>(number);
    }

    ~DBusClientLink() override
    {
        Disconnect();
        QDBusConnection::disconnectFromBus(name_);
    }

    // The two string arguments are not used, and the cookie is always number_, the same for every
    // registration on this link.
    int32_t RegisterClient(const std::string&, const std::string&, std::shared_ptr<IGUIClientAdvise> sink) override
    {
        if (!sink)
            throw EClientLinkError("No sink to register");
        if (receiver_)
            throw EClientLinkError("The link holds a registration already");
        // Held locally until the match succeeds, so a failed connect destroys the receiver and
        // leaves receiver_ empty for another attempt.
        auto receiver = std::make_unique<LinkReceiver>(std::move(sink));
        // An empty service name takes the signal from any sender on the bus.
        if (!connection_.connect(QString(), QString::fromLatin1(kClientLinkPath),
                                 QString::fromLatin1(kClientLinkInterface), QString::fromLatin1(kClientLinkMember),
                                 receiver.get(), SLOT(onMessage(QString, QString, int, QString, QString, QString))))
            throw EClientLinkError("Cannot listen for client messages: " +
                                   connection_.lastError().message().toStdString());
        receiver_ = std::move(receiver);
        // The bus takes a connection's messages in order: once it answered this,
        // it has our listening rule too, so no broadcast sent after the
        // registration returns is missed.
        connection_.call(QDBusMessage::createMethodCall(
                             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                             QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
                         QDBus::Block, 10000);
        // The Ping's reply is not checked; the call only blocks until the bus answers or 10000 ms
        // pass.
        return number_;
    }

    void BroadcastMessage(const std::string& nameEngine, const std::string& uid, int32_t localID,
                          const std::string& mid, const std::string& mString, const std::string& mType) override
    {
        // A connection whose bus went away still takes messages and drops
        // them: the loss must show as a failure, not as a sent message.
        if (!connection_.isConnected())
            throw EClientLinkError("Cannot broadcast a client message: the session bus is gone");
        QDBusMessage signal =
            QDBusMessage::createSignal(QString::fromLatin1(kClientLinkPath), QString::fromLatin1(kClientLinkInterface),
                                       QString::fromLatin1(kClientLinkMember));
        // Arguments go in the order of onMessage's parameters, localID as a 32-bit integer
        // matching its int.
        signal << QString::fromStdString(nameEngine) << QString::fromStdString(uid) << localID
               << QString::fromStdString(mid) << QString::fromStdString(mString) << QString::fromStdString(mType);
        if (!connection_.send(signal))
            throw EClientLinkError("Cannot broadcast a client message: " +
                                   connection_.lastError().message().toStdString());
    }

    void UnregisterClient(int32_t cookie) override
    {
        // After UnregisterClient, receiver_ is empty, so a second call with the same cookie
        // throws.
        if (!receiver_ || cookie != number_)
            throw EClientLinkError("Unknown registration " + std::to_string(cookie));
        Disconnect();
    }

private:
    void Disconnect()
    {
        if (!receiver_)
            return;
        // The match is removed only when path, interface, member, receiver and slot equal those
        // given to connect.
        connection_.disconnect(QString(), QString::fromLatin1(kClientLinkPath),
                               QString::fromLatin1(kClientLinkInterface), QString::fromLatin1(kClientLinkMember),
                               receiver_.get(), SLOT(onMessage(QString, QString, int, QString, QString, QString)));
        receiver_.reset();
    }

    // Shared by every link in the process and pre-incremented, so the first connection name ends
    // in "-1".
    static inline std::atomic<int> counter_ {0};
    QString name_;
    QDBusConnection connection_;
    int32_t number_ = -1;
    std::unique_ptr<LinkReceiver> receiver_;
};

} // namespace

std::unique_ptr<IGUICOMClient> CoGUICOMClient::Create()
{
    return std::make_unique<DBusClientLink>();
}

} // namespace platform

#include "GUICOMClient.moc"
