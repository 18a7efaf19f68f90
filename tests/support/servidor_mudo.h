#pragma once
// A loopback server that answers every connection with a fixed beginning and then stays
// silent, and runs `accion` inside the application's own loop: for waits ended from outside.
#include <QByteArray>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

namespace pruebas {

class ServidorMudo {
public:
    explicit ServidorMudo(QByteArray comienzo) : comienzo_(std::move(comienzo)) {
        servidor_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&servidor_, &QTcpServer::newConnection, &servidor_, [this] {
            while (QTcpSocket* s = servidor_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    if (!s->property("respondido").toBool()) {
                        s->setProperty("respondido", true);
                        s->write(comienzo_);
                    }
                });
            }
        });
    }
    QString url(const QString& ruta) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(servidor_.serverPort()).arg(ruta);
    }

private:
    QByteArray comienzo_;
    QTcpServer servidor_;
};

// Runs `accion` inside QCoreApplication::exec() and quits the application after `ms`,
// as closing the last window does; every nested wait then ends from outside.
inline void EjecutaYSalDespues(int ms, const std::function<void()>& accion) {
    QTimer::singleShot(0, accion);
    QTimer::singleShot(ms, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();  // resets the quit state when it returns
}

}  // namespace pruebas
