#include "platform/red.h"

#include "configuracion.h"
#include "platform/rutas.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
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
GanchoResuelve gResuelve;
QSet<QString> gResueltos;  // hosts already seen resolving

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

// Looks the name up in a local event loop; false when it does not resolve in time.
bool BuscaNombre(const QString& host, int limiteMs, QString* error) {
    QHostInfo info;
    bool listo = false;
    QEventLoop lazo;
    const int id = QHostInfo::lookupHost(host, &lazo, [&](const QHostInfo& i) {
        info = i;
        listo = true;
        lazo.quit();
    });
    QTimer tope;
    tope.setSingleShot(true);
    QObject::connect(&tope, &QTimer::timeout, &lazo, &QEventLoop::quit);
    tope.start(limiteMs);
    if (!listo) lazo.exec(QEventLoop::ExcludeUserInputEvents);
    if (!listo) {
        QHostInfo::abortHostLookup(id);
        *error = QStringLiteral("No se encontró el servidor %1.").arg(host);
        return false;
    }
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        *error = info.errorString();
        return false;
    }
    return true;
}

// Offline, the site's name does not resolve: finding that out first spares setting up the
// TLS stack and a connection for a request that cannot go anywhere. Through a proxy the
// proxy resolves the name, so nothing is checked then.
bool HostAlcanzable(const QUrl& url, int limiteMs, QString* error) {
    const QString host = url.host();
    if (host.isEmpty() || !QHostAddress(host).isNull() || gResueltos.contains(host)) return true;
    // Names under "invalid" never resolve (RFC 6761): no lookup goes out for them.
    if (host.endsWith(QLatin1String(".invalid"), Qt::CaseInsensitive) ||
        host.compare(QLatin1String("invalid"), Qt::CaseInsensitive) == 0) {
        *error = QStringLiteral("No se encontró el servidor %1.").arg(host);
        return false;
    }
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    if (!proxies.isEmpty() && proxies.first().type() != QNetworkProxy::NoProxy) return true;
    const bool ok = gResuelve ? gResuelve(host) : BuscaNombre(host, limiteMs, error);
    if (!ok) {
        if (error->isEmpty()) *error = QStringLiteral("No se encontró el servidor %1.").arg(host);
        return false;
    }
    gResueltos.insert(host);
    return true;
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

void FijaGanchoResuelve(GanchoResuelve g) {
    gResuelve = std::move(g);
    gResueltos.clear();
}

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
    QString errorNombre;
    if (!HostAlcanzable(url, limiteMs, &errorNombre)) {
        r.error = QStringLiteral("No se pudo descargar %1: %2.").arg(url.toString(), errorNombre);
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
    // The wait can also end from outside (the program quitting): that transfer is not complete.
    if (!reply->isFinished()) reply->abort();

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
