#include "certificate/wsfe/soap.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

namespace wsfe {

RespuestaHttp PostSoap(const QString& url, const QByteArray& accionSoap, const QByteArray& sobre,
                       const OpcionesHttp& opciones) {
    const int limiteMs = opciones.limiteMs;
    const qint64 limiteBytes = opciones.limiteBytes;
    RespuestaHttp r;
    const QUrl destino(url, QUrl::StrictMode);
    const QString esquema = destino.scheme().toLower();
    if (!destino.isValid() || destino.host().isEmpty() || (esquema != u"http" && esquema != u"https")) {
        r.error = QStringLiteral("La dirección del servicio no es válida: %1").arg(url);
        return r;
    }

    QNetworkAccessManager red;
    QNetworkRequest pedido(destino);
    pedido.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
    pedido.setRawHeader("SOAPAction", '"' + accionSoap + '"');
    pedido.setRawHeader("Accept-Encoding", "identity");
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!opciones.autoridades.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(opciones.autoridades);
        pedido.setSslConfiguration(tls);
    }

    QNetworkReply* respuesta = red.post(pedido, sobre);
    QByteArray datos;
    bool agotado = false, excedido = false;
    QEventLoop espera;
    QTimer reloj;
    reloj.setSingleShot(true);
    QObject::connect(&reloj, &QTimer::timeout, &espera, [&] {
        agotado = true;
        respuesta->abort();
    });
    QObject::connect(respuesta, &QNetworkReply::readyRead, &espera, [&] {
        if (excedido) return;
        datos += respuesta->readAll();
        if (datos.size() > limiteBytes) {
            excedido = true;
            respuesta->abort();
        }
    });
    QObject::connect(respuesta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
    reloj.start(limiteMs);
    if (!respuesta->isFinished()) espera.exec();
    reloj.stop();
    // The wait can also end from outside (the program quitting): that answer is not complete.
    const bool interrumpida = !respuesta->isFinished();
    if (interrumpida) respuesta->abort();
    if (!excedido && respuesta->isOpen()) datos += respuesta->readAll();
    if (datos.size() > limiteBytes) excedido = true;

    const QVariant estado = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (agotado) {
        r.error = QStringLiteral("Se agotó el tiempo de espera (%1 s) de la respuesta de %2")
                      .arg(QString::number(limiteMs / 1000.0), url);
    } else if (excedido) {
        r.error = QStringLiteral("La respuesta de %1 supera el tamaño admitido.").arg(url);
    } else if (interrumpida) {
        r.error = QStringLiteral("Se interrumpió la comunicación con %1").arg(url);
    } else if (estado.isValid() && estado.toInt() > 0) {
        r.llego = true;
        r.estado = estado.toInt();
        r.cuerpo = datos;
    } else {
        r.error = QStringLiteral("No se pudo comunicar con %1: %2").arg(url, respuesta->errorString());
    }
    delete respuesta;
    return r;
}

std::optional<QList<HojaXml>> LeeHojas(const QByteArray& xml) {
    struct Nivel {
        QString nombre;
        QString texto;
        int serie = 0;
        bool conHijos = false;
    };
    QList<HojaXml> hojas;
    QList<Nivel> pila;
    QStringList ruta;
    int serie = 0;
    QXmlStreamReader lector(xml);
    while (!lector.atEnd()) {
        switch (lector.readNext()) {
        case QXmlStreamReader::DTD:
            return std::nullopt;
        case QXmlStreamReader::StartElement:
            if (!pila.isEmpty()) pila.last().conHijos = true;
            pila.append({lector.name().toString(), {}, ++serie, false});
            ruta.append(lector.name().toString());
            break;
        case QXmlStreamReader::Characters:
            if (!pila.isEmpty()) pila.last().texto += lector.text();
            break;
        case QXmlStreamReader::EndElement: {
            const Nivel n = pila.takeLast();
            if (!n.conHijos) hojas.append({ruta.join(u'/'), n.texto, pila.isEmpty() ? 0 : pila.last().serie});
            ruta.removeLast();
            break;
        }
        default:
            break;
        }
    }
    if (lector.hasError() || serie == 0) return std::nullopt;
    return hojas;
}

QString TextoHoja(const QList<HojaXml>& hojas, const QString& final, bool* hallada) {
    for (const auto& h : hojas) {
        if (h.ruta == final || h.ruta.endsWith(u'/' + final)) {
            if (hallada) *hallada = true;
            return h.texto;
        }
    }
    if (hallada) *hallada = false;
    return {};
}

QString TextoFalla(const QList<HojaXml>& hojas) {
    bool hayTexto = false, hayCodigo = false;
    const QString texto = TextoHoja(hojas, QStringLiteral("Fault/faultstring"), &hayTexto).trimmed();
    const QString codigo = TextoHoja(hojas, QStringLiteral("Fault/faultcode"), &hayCodigo).trimmed();
    if (!hayTexto && !hayCodigo) return {};
    if (codigo.isEmpty()) return texto;
    if (texto.isEmpty()) return codigo;
    return QStringLiteral("%1 (%2)").arg(texto, codigo);
}

}  // namespace wsfe
