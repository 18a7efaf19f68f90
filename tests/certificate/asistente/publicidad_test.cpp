// The window with the advertising pictures served by a loopback site.
#include "apoyo_asistente.h"

#include "configuracion.h"
#include "platform/red.h"
#include "platform/rutas.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Answers each GET with the body kept for its path, or 404.
class SitioLocal {
public:
    SitioLocal() {
        QObject::connect(&servidor_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = servidor_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    pendiente_[s] += s->readAll();
                    const QByteArray& pedido = pendiente_[s];
                    if (!pedido.contains("\r\n\r\n")) return;
                    const QByteArray ruta = pedido.split(' ').value(1);
                    pendiente_.remove(s);
                    const bool hay = cuerpos.contains(ruta);
                    const QByteArray cuerpo = hay ? cuerpos.value(ruta) : QByteArray("no");
                    s->write((hay ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                             QByteArray("Content-Length: ") + QByteArray::number(cuerpo.size()) +
                             "\r\nConnection: close\r\n\r\n" + cuerpo);
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        servidor_.listen(QHostAddress::LocalHost, 0);
    }
    QString direccion() const { return QStringLiteral("http://127.0.0.1:%1").arg(servidor_.serverPort()); }
    QHash<QByteArray, QByteArray> cuerpos;

private:
    QTcpServer servidor_;
    QHash<QTcpSocket*, QByteArray> pendiente_;
};

QByteArray Jpg(int ancho, Qt::GlobalColor color) {
    QImage im(ancho, 10, QImage::Format_RGB32);
    im.fill(color);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    im.save(&buf, "JPG");
    return b;
}

using Publicidad = PruebaAsistente;

TEST_F(Publicidad, RotaLasImagenesDelSitioYAbreSuEnlace) {
    SitioLocal sitio;
    const QByteArray base = "/imgpublicidad/" + plataforma::NombreEjecutable().toUtf8() + '/';
    sitio.cuerpos[base + "lista.txt"] = "PB_uno.jpg\r\nPB_dos.jpg\r\n";
    sitio.cuerpos[base + "PB_uno.jpg"] = Jpg(30, Qt::red);
    sitio.cuerpos[base + "PB_dos.jpg"] = Jpg(20, Qt::blue);
    plataforma::FijaSitioWeb(sitio.direccion());
    auto v = Abre();
    auto* pub = Control<QLabel>(*v, "PicPublicidad");
    EXPECT_FALSE(pub->isHidden());
    EXPECT_TRUE(Control<QLabel>(*v, "PicAux")->isHidden());
    // In name order: "dos" first, then "uno", then "dos" again.
    const int anchos[] = {20, 30, 20};
    const char* enlaces[] = {"dos", "uno", "dos"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) v->Timer1_Timer();
        EXPECT_EQ(pub->pixmap().width(), anchos[i]);
        Clic(*v, "PicPublicidad");
        EXPECT_EQ(abiertos.last(), QStringLiteral(CFG_ACORTADOR) + QString::fromLatin1(enlaces[i]));
    }
    EXPECT_TRUE(mensajes->lista().isEmpty());
}

}  // namespace
