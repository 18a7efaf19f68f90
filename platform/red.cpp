#include "platform/red.h"

#include "configuracion.h"
#include "platform/rutas.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

namespace plataforma {

namespace {
QString gSitio;
QString gCarpetaCache;
QNetworkAccessManager* gRed = nullptr;
QNetworkDiskCache* gCache = nullptr;

QString CarpetaCachePorDefecto() {
    QString c = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (c.isEmpty()) c = QDir::homePath() + QStringLiteral("/.cache/certificado");
    return Ruta(c, QStringLiteral("urlcache"));
}

void Crea() {
    if (gRed) return;
    // Lives as long as the application object; the cache belongs to the manager.
    gRed = new QNetworkAccessManager(QCoreApplication::instance());
    gCache = new QNetworkDiskCache(gRed);
    gCache->setCacheDirectory(gCarpetaCache.isEmpty() ? CarpetaCachePorDefecto() : gCarpetaCache);
    gRed->setCache(gCache);
    QObject::connect(gRed, &QObject::destroyed, [] {
        gRed = nullptr;
        gCache = nullptr;
    });
}

// Copies the finished temporary file over the destination in one step.
bool Reemplaza(QTemporaryFile& temporal, const QString& destino, QString* error) {
    temporal.close();
    if (QFile::exists(destino) && QFileInfo(destino).isDir()) {
        *error = QStringLiteral("No se pudo crear el archivo %1: es una carpeta.").arg(destino);
        return false;
    }
    QFile origen(temporal.fileName());
    QSaveFile salida(destino);
    if (!origen.open(QIODevice::ReadOnly) || !salida.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("No se pudo crear el archivo %1: %2.").arg(destino, salida.errorString());
        return false;
    }
    char buf[65536];
    for (;;) {
        const qint64 n = origen.read(buf, sizeof buf);
        if (n < 0 || (n > 0 && salida.write(buf, n) != n)) {
            salida.cancelWriting();
            *error = QStringLiteral("No se pudo crear el archivo %1: %2.").arg(destino, salida.errorString());
            return false;
        }
        if (n == 0) break;
    }
    if (!salida.commit()) {
        *error = QStringLiteral("No se pudo crear el archivo %1: %2.").arg(destino, salida.errorString());
        return false;
    }
    return true;
}
}  // namespace

QNetworkAccessManager& RedCompartida() {
    Crea();
    return *gRed;
}

QNetworkDiskCache& CacheRed() {
    Crea();
    return *gCache;
}

void FijaCarpetaCacheRed(const QString& carpeta) {
    gCarpetaCache = carpeta;
    if (gCache) gCache->setCacheDirectory(carpeta.isEmpty() ? CarpetaCachePorDefecto() : carpeta);
}

QString SitioWeb() {
    const QString texto = gSitio.isEmpty() ? QStringLiteral(CFG_SITIO_WEB) : gSitio;
    QUrl u(texto.trimmed());
    if (!u.isValid() || u.host().isEmpty()) {
        QString s = texto.trimmed();
        while (s.endsWith(u'/')) s.chop(1);
        return s;
    }
    u.setHost(u.host().toLower());
    if ((u.scheme() == QLatin1String("http") && u.port() == 80) || (u.scheme() == QLatin1String("https") && u.port() == 443))
        u.setPort(-1);
    QString s = u.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (s.endsWith(u'/')) s.chop(1);
    return s;
}

void FijaSitioWeb(const QString& sitio) { gSitio = sitio; }

QNetworkRequest PedidoDescarga(const QUrl& url, int limiteMs) {
    QNetworkRequest pedido(url);
    pedido.setRawHeader("Accept-Encoding", "identity");
    pedido.setTransferTimeout(limiteMs);
    return pedido;
}

ResultadoDescarga DescargaArchivo(const QUrl& url, const QString& destino, int limiteMs) {
    ResultadoDescarga r;
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        r.error = QStringLiteral("La dirección %1 no es válida.").arg(url.toString());
        return r;
    }
    const QString tmp = CarpetaTemporalPrivada();
    if (tmp.isEmpty()) {
        r.error = QStringLiteral("No se pudo usar la carpeta temporal.");
        return r;
    }
    QTemporaryFile temporal(Ruta(tmp, QStringLiteral("descarga-XXXXXX")));
    if (!temporal.open()) {
        r.error = QStringLiteral("No se pudo crear el archivo temporal: %1.").arg(temporal.errorString());
        return r;
    }

    QNetworkReply* reply = RedCompartida().get(PedidoDescarga(url, limiteMs));
    bool escrituraFallida = false;
    QEventLoop lazo;
    QObject::connect(reply, &QIODevice::readyRead, &lazo, [&] {
        const QByteArray datos = reply->readAll();
        r.bytes += datos.size();
        if (temporal.write(datos) != datos.size()) {
            escrituraFallida = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &lazo, &QEventLoop::quit);
    // The transfer limit only counts silence; this one bounds the whole request.
    QTimer tope;
    tope.setSingleShot(true);
    QObject::connect(&tope, &QTimer::timeout, reply, &QNetworkReply::abort);
    tope.start(limiteMs * 4);
    if (!reply->isFinished()) lazo.exec(QEventLoop::ExcludeUserInputEvents);
    tope.stop();

    const QByteArray resto = reply->readAll();
    r.bytes += resto.size();
    if (temporal.write(resto) != resto.size()) escrituraFallida = true;
    r.estado = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant largo = reply->header(QNetworkRequest::ContentLengthHeader);
    const QNetworkReply::NetworkError errorRed = reply->error();
    const QString textoError = reply->errorString();
    reply->deleteLater();

    if (escrituraFallida) {
        r.error = QStringLiteral("No se pudo escribir el archivo temporal: %1.").arg(temporal.errorString());
    } else if (r.estado < 200 || r.estado > 299) {
        r.error = r.estado ? QStringLiteral("El servidor respondió %1.").arg(r.estado)
                           : QStringLiteral("No se pudo descargar %1: %2.").arg(url.toString(), textoError);
    } else if (errorRed != QNetworkReply::NoError) {
        r.error = QStringLiteral("La descarga se interrumpió: %1.").arg(textoError);
    } else if (largo.isValid() && largo.toLongLong() != r.bytes) {
        r.error = QStringLiteral("La descarga se interrumpió: se recibieron %1 de %2 bytes.")
                      .arg(r.bytes)
                      .arg(largo.toLongLong());
    } else if (Reemplaza(temporal, destino, &r.error)) {
        r.ok = true;
    }
    return r;
}

}  // namespace plataforma
