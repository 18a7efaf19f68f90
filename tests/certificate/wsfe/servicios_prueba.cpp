/*
 * Stands in for the tax authority's two web services and the certificates they depend on, all on
 * 127.0.0.1. AutoridadPrueba drives the openssl program to make a CA, client certificates and a
 * server TLS identity. ServidorHttp reads one request per connection and passes it to a callback.
 * ServiciosAfipPrueba is that callback: a login verifies the CMS signature against the CA file and
 * issues a token and sign kept in tickets_, and a query must present a token and sign from that
 * map and the CUIT they were issued for. The public mode fields switch either service into
 * malformed, silent or failing answers.
 */
#include "servicios_prueba.h"

#include "platform/proceso.h"
#include "platform/reloj.h"
#include "platform/rutas.h"

#include "tests/support/apoyo.h"

#include <QRandomGenerator>
#include <QSslKey>
#include <QSslServer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace pruebas {

// Allows 60 seconds per run. A failure is recorded with EXPECT rather than ASSERT, so the test
// goes on; the result is also returned so callers can chain steps with && and stop at the first
// failure.
bool Openssl(const QStringList& argumentos, const QString& carpeta) {
    plataforma::OpcionesProceso op;
    op.carpeta = carpeta;
    op.limiteMs = 60000;
    const auto r = plataforma::EjecutaYEspera(QStringLiteral("openssl"), argumentos, op);
    EXPECT_TRUE(r.exito()) << "openssl " << argumentos.join(u' ').toStdString() << "\n" << r.salida.toStdString();
    return r.exito();
}

AutoridadPrueba::AutoridadPrueba(const QString& carpeta, const QString& nombre)
    : carpeta_(carpeta),
      crt_(plataforma::Ruta(carpeta, QStringLiteral("ac.crt"))),
      key_(plataforma::Ruta(carpeta, QStringLiteral("ac.key"))) {
    // The folder must exist before openssl writes the authority's key into it. The self-signed
    // certificate lasts 3 days, longer than the 2 days given to every certificate it signs.
    plataforma::CreaCarpetaPrivada(carpeta);
    Openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key_, "-out", crt_, "-days", "3", "-subj",
             "/C=AR/O=" + nombre + "/CN=" + nombre},
            carpeta);
}

// serie_ starts at 1000 and is pre-incremented, so the first certificate gets serial 1001 and the
// next 1002. TlsServidor draws from the same counter, so no two certificates from one authority
// share a serial.
bool AutoridadPrueba::FirmaPedido(const QString& rutaCsr, const QString& rutaCrt) {
    return Openssl({"x509", "-req", "-in", rutaCsr, "-CA", crt_, "-CAkey", key_, "-set_serial",
                    QString::number(++serie_), "-days", "2", "-out", rutaCrt},
                   carpeta_);
}

// The CSR is written beside the certificate with ".csr" appended. The subject's serialNumber reads
// "CUIT <cuit>", which Login takes apart again: for cuit 20123456789 it removes "CUIT" and trims,
// giving back "20123456789".
bool AutoridadPrueba::Emite(const QString& cuit, const QString& rutaKey, const QString& rutaCrt) {
    const QString csr = rutaCrt + QStringLiteral(".csr");
    return Openssl({"genrsa", "-out", rutaKey, "2048"}, carpeta_) &&
           Openssl({"req", "-new", "-key", rutaKey, "-subj", "/C=AR/O=EMPRESA/CN=FACTURACION/serialNumber=CUIT " + cuit,
                    "-out", csr},
                   carpeta_) &&
           FirmaPedido(csr, rutaCrt);
}

QSslConfiguration AutoridadPrueba::TlsServidor() {
    const QString key = plataforma::Ruta(carpeta_, QStringLiteral("servidor.key"));
    const QString csr = plataforma::Ruta(carpeta_, QStringLiteral("servidor.csr"));
    const QString crt = plataforma::Ruta(carpeta_, QStringLiteral("servidor.crt"));
    const QString ext = plataforma::Ruta(carpeta_, QStringLiteral("servidor.ext"));
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    if (!EscribeBytes(ext, "subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n") ||
        !Openssl(
            {"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-subj", "/CN=127.0.0.1", "-out", csr},
            carpeta_) ||
        !Openssl({"x509", "-req", "-in", csr, "-CA", crt_, "-CAkey", key_, "-set_serial", QString::number(++serie_),
                  "-days", "2", "-extfile", ext, "-out", crt},
                 carpeta_))
        return c;
    c.setLocalCertificate(QSslCertificate(LeeBytes(crt)));
    c.setPrivateKey(QSslKey(LeeBytes(key), QSsl::Rsa));
    // The server does not ask clients for a certificate of their own.
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    return c;
}

// ---------------------------------------------------------------------------------------

ServidorHttp::ServidorHttp(std::function<RespuestaPrueba(const PedidoHttp&)> atiende,
                           const std::optional<QSslConfiguration>& tls)
    : atiende_(std::move(atiende)), tls_(tls.has_value()) {
    // A TLS configuration selects QSslServer, which does the handshake before handing over the
    // socket; otherwise a plain QTcpServer is used.
    if (tls) {
        auto seguro = std::make_unique<QSslServer>();
        seguro->setSslConfiguration(*tls);
        servidor_ = std::move(seguro);
    } else {
        servidor_ = std::make_unique<QTcpServer>();
    }
    // Port 0 lets the system choose a free port; puerto() and url() read it back from the
    // listening server.
    servidor_->listen(QHostAddress::LocalHost, 0);
    auto acepta = [this] {
        // The loop drains every pending connection, since one signal may stand for several. Each
        // socket is parented to this object so it is destroyed with the server if it never
        // disconnects. Bytes that arrived before the readyRead connection existed would raise no
        // signal, hence the direct Lee call.
        while (QTcpSocket* s = servidor_->nextPendingConnection()) {
            s->setParent(this);
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { Lee(s); });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            if (s->bytesAvailable() > 0) Lee(s);
        }
    };
    // A TLS server hands over its connections after the handshake.
    QObject::connect(servidor_.get(), &QTcpServer::newConnection, this, acepta);
    // Both signals run the same lambda; the second to fire finds no pending connection and does
    // nothing.
    QObject::connect(servidor_.get(), &QTcpServer::pendingConnectionAvailable, this, acepta);
}

QString ServidorHttp::url(const QString& ruta) const {
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls_ ? "https" : "http").arg(puerto()).arg(ruta);
}

// A request can arrive in several pieces, so the bytes so far are kept in the socket's "datos"
// property and parsing starts again from the top on each read. Once "atendido" is set, later reads
// on that connection are ignored, giving one answer per connection.
void ServidorHttp::Lee(QTcpSocket* s) {
    QByteArray datos = s->property("datos").toByteArray() + s->readAll();
    s->setProperty("datos", datos);
    const qsizetype fin = datos.indexOf("\r\n\r\n");
    if (fin < 0 || s->property("atendido").toBool()) return;
    PedidoHttp p;
    const QList<QByteArray> lineas = datos.left(fin).split('\n');
    // Splitting on '\n' leaves a '\r' on each line, which trimmed() removes. From "POST /ruta
    // HTTP/1.1" the method is "POST" and the path "/ruta"; a missing part becomes an empty array.
    const QList<QByteArray> primera = lineas.value(0).trimmed().split(' ');
    p.metodo = primera.value(0);
    p.ruta = primera.value(1);
    for (qsizetype i = 1; i < lineas.size(); ++i) {
        const qsizetype dos = lineas[i].indexOf(':');
        if (dos > 0) p.cabeceras.insert(lineas[i].left(dos).trimmed().toLower(), lineas[i].mid(dos + 1).trimmed());
    }
    // A missing or unparsable Content-Length counts as 0. With headers ending at fin = 100 and a
    // length of 20, the body is complete only once 124 bytes have arrived.
    const qsizetype largo = p.cabeceras.value("content-length").toLongLong();
    if (datos.size() - fin - 4 < largo) return;
    p.cuerpo = datos.mid(fin + 4, largo);
    // Marked before the callback runs, so data arriving during or after handling never produces a
    // second answer.
    s->setProperty("atendido", true);
    ++pedidos_;
    const RespuestaPrueba r = atiende_(p);
    // A silent answer leaves the connection open with nothing written, so the client waits until
    // it gives up.
    if (r.silencio) return;
    // Any status other than 200 gets the reason text "Error". The body length is always sent, and
    // disconnectFromHost waits for the pending write before closing.
    QByteArray salida =
        "HTTP/1.1 " + QByteArray::number(r.estado) + (r.estado == 200 ? " OK" : " Error") +
        "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + QByteArray::number(r.cuerpo.size()) +
        "\r\nConnection: close\r\n\r\n" + r.cuerpo;
    s->write(salida);
    s->disconnectFromHost();
}

// Listens on a system-chosen port only long enough to learn its number, then closes, so connecting
// to it is refused.
quint16 PuertoCerrado() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

// ---------------------------------------------------------------------------------------

namespace {

// Text of the element at this path of (namespace, local name) pairs from the root, as the
// real services read their requests: a wrong namespace or nesting is not found.
using Paso = std::pair<const char*, const char*>;
// nivel counts how many steps of the path the open elements have matched. A start element that
// does not match the step at that depth is skipped with all its children, so an element with the
// right name but the wrong namespace or parent is never reached. When a matched element ends,
// nivel drops by one, so its later siblings are tested against the same step. The first full match
// returns its text, including the text of its children. hallado tells an empty element apart from
// an absent one. Unreadable XML ends the loop and returns empty with hallado false.
QString EnRuta(const QByteArray& xml, const QList<Paso>& buscada, bool* hallado = nullptr) {
    if (hallado) *hallado = false;
    QXmlStreamReader r(xml);
    qsizetype nivel = 0;  // depth of the current element, all of whose ancestors are on the path
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::EndElement) --nivel;
        if (t != QXmlStreamReader::StartElement) continue;
        const Paso& paso = buscada[nivel];
        if (r.namespaceUri() != QLatin1String(paso.first) || r.name() != QLatin1String(paso.second)) {
            r.skipCurrentElement();
            continue;
        }
        if (++nivel == buscada.size()) {
            if (hallado) *hallado = true;
            return r.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    return {};
}

constexpr const char* kNsSoap = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kNsWsaa = "http://wsaa.view.sua.dvadac.desein.afip.gov";
constexpr const char* kNsFe = "http://ar.gov.afip.dif.FEV1/";

// 48 random bytes give exactly 64 base64 characters, with no padding.
QString Aleatorio() {
    QByteArray b(48, Qt::Uninitialized);
    for (auto& c : b) c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(b.toBase64());
}

}  // namespace

QByteArray Sobre(const QByteArray& cuerpo) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>" +
           cuerpo + "</soap:Body></soap:Envelope>";
}

// http_ is declared after the ticket maps, so it is built after them and destroyed before them;
// its callback can reach this object only while it lives.
ServiciosAfipPrueba::ServiciosAfipPrueba(const QString& certificadoAutoridad,
                                         const std::optional<QSslConfiguration>& tls)
    : autoridad_(certificadoAutoridad), http_([this](const PedidoHttp& p) { return Atiende(p); }, tls) {}

// Any method but POST gets 405 and an unknown path 404, both with empty bodies and without
// touching the counters.
RespuestaPrueba ServiciosAfipPrueba::Atiende(const PedidoHttp& p) {
    if (p.metodo != "POST") return {405, {}};
    if (p.ruta == "/ws/services/LoginCms") return Login(p);
    if (p.ruta == "/wsfev1/service.asmx") return Consulta(p);
    return {404, {}};
}

// Every refusal is also kept in ultimaFalla. Code and text are escaped before going into the SOAP
// fault, which is sent with status 500.
RespuestaPrueba ServiciosAfipPrueba::Falla(const QString& codigo, const QString& texto) {
    ultimaFalla = codigo + QStringLiteral(": ") + texto;
    return {500, Sobre("<soap:Fault><faultcode>" + codigo.toHtmlEscaped().toUtf8() + "</faultcode><faultstring>" +
                       texto.toHtmlEscaped().toUtf8() + "</faultstring></soap:Fault>")};
}

// Logins are counted before any check, so even silent or refused attempts show in loginsRecibidos.
RespuestaPrueba ServiciosAfipPrueba::Login(const PedidoHttp& p) {
    ++loginsRecibidos;
    if (modoWSAA == Modo::Silencio) return {200, {}, true};
    // SOAPAction must be exactly two quote characters. The default "-" makes a missing header fail
    // that comparison as well.
    if (!p.cabeceras.value("content-type").startsWith("text/xml") || p.cabeceras.value("soapaction", "-") != "\"\"")
        return Falla(QStringLiteral("ns1:client.badRequest"), QStringLiteral("Pedido SOAP mal formado"));
    bool hay = false;
    const QString in0 =
        EnRuta(p.cuerpo, {{kNsSoap, "Envelope"}, {kNsSoap, "Body"}, {kNsWsaa, "loginCms"}, {kNsWsaa, "in0"}}, &hay);
    // Aborting on a decoding error gives an empty array, so bad base64 is refused as a missing
    // CMS.
    const QByteArray der = QByteArray::fromBase64(in0.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!hay || der.isEmpty()) return Falla(QStringLiteral("ns1:cms.bad"), QStringLiteral("CMS ausente"));

    const auto* q = reinterpret_cast<const unsigned char*>(der.constData());
    // A parse failure leaves cms null and valida false; the frees below still run.
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &q, long(der.size()));
    X509_STORE* almacen = X509_STORE_new();
    X509_STORE_load_file(almacen, autoridad_.toLocal8Bit().constData());
    BIO* salida = BIO_new(BIO_s_mem());
    // The content travels inside the CMS (no detached content is passed).
    const bool valida = cms && CMS_verify(cms, nullptr, almacen, nullptr, salida, CMS_BINARY) == 1;
    QByteArray contenido, huella;
    QString cuit;
    bool sha256 = false;
    if (valida) {
        char* d = nullptr;
        const long n = BIO_get_mem_data(salida, &d);
        contenido = QByteArray(d, int(n));
        pedidoTicket = contenido;
        STACK_OF(X509)* firmantes = CMS_get0_signers(cms);
        // The first signer's certificate supplies the CUIT through its serialNumber field and,
        // through its SHA-256 digest, the key that sesiones_ uses.
        X509* firmante = sk_X509_value(firmantes, 0);
        char texto[256] = {};
        X509_NAME_get_text_by_NID(X509_get_subject_name(firmante), NID_serialNumber, texto, sizeof texto);
        cuit = QString::fromLatin1(texto).remove(QStringLiteral("CUIT")).trimmed();
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int largo = 0;
        X509_digest(firmante, EVP_sha256(), md, &largo);
        huella = QByteArray(reinterpret_cast<char*>(md), int(largo));
        // Only the stack is freed; the certificates in it stay owned by cms until
        // CMS_ContentInfo_free.
        sk_X509_free(firmantes);
        X509_ALGOR* digesto = nullptr;
        // Besides a valid signature, the first signer must have used SHA-256 as its digest; any
        // other digest is refused as an invalid signature.
        CMS_SignerInfo_get0_algs(sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0), nullptr, nullptr, &digesto,
                                 nullptr);
        const ASN1_OBJECT* oid = nullptr;
        X509_ALGOR_get0(&oid, nullptr, nullptr, digesto);
        sha256 = OBJ_obj2nid(oid) == NID_sha256;
    }
    BIO_free(salida);
    X509_STORE_free(almacen);
    CMS_ContentInfo_free(cms);
    // Clears errors left by a failed verification so they do not surface in later OpenSSL calls on
    // this thread.
    ERR_clear_error();
    if (!valida)
        return Falla(QStringLiteral("ns1:cms.cert.untrusted"),
                     QStringLiteral("Certificado no emitido por AC de confianza"));
    if (!sha256) return Falla(QStringLiteral("ns1:cms.sign.invalid"), QStringLiteral("Firma inválida"));

    const QString servicio = EnRuta(contenido, {{"", "loginTicketRequest"}, {"", "service"}});
    const QString genTexto = EnRuta(contenido, {{"", "loginTicketRequest"}, {"", "header"}, {"", "generationTime"}});
    const QString expTexto = EnRuta(contenido, {{"", "loginTicketRequest"}, {"", "header"}, {"", "expirationTime"}});
    bool idValido = false;
    // uniqueId must parse as an unsigned integer; only that flag is kept.
    EnRuta(contenido, {{"", "loginTicketRequest"}, {"", "header"}, {"", "uniqueId"}}).toUInt(&idValido);
    QXmlStreamReader raiz(contenido);
    raiz.readNextStartElement();
    // The root element of the signed content must carry version="1.0".
    if (!idValido || raiz.attributes().value(QStringLiteral("version")) != u"1.0")
        return Falla(QStringLiteral("ns1:xml.bad"), QStringLiteral("Pedido de ticket mal formado"));
    // Both times must end in seconds followed by an explicit ±hh:mm offset, so a trailing Z or
    // fractional seconds are refused.
    static const QRegularExpression conDesplazamiento(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"));
    const QDateTime ahora = plataforma::Ahora();
    const QDateTime gen = QDateTime::fromString(genTexto, Qt::ISODate);
    const QDateTime exp = QDateTime::fromString(expTexto, Qt::ISODate);
    // The service name is checked before the times, so a wrong service gets the authorization
    // fault even when its times are also bad.
    if (servicio != u"wsfe")
        return Falla(QStringLiteral("ns1:coe.notAuthorized"),
                     QStringLiteral("Computador no autorizado a acceder al servicio"));
    // The generation time may not lie ahead of the clock and the expiry may not lie behind it. The
    // span may be at most 86400 seconds: a request generated at 10:00 and expiring at 10:01 the
    // next day spans 86460 and is refused.
    if (!conDesplazamiento.match(genTexto).hasMatch() || !conDesplazamiento.match(expTexto).hasMatch() ||
        !gen.isValid() || !exp.isValid() || gen > ahora || exp < ahora || gen.secsTo(exp) > 24 * 3600)
        return Falla(QStringLiteral("ns1:xml.generationTime.invalid"),
                     QStringLiteral("generationTime o expirationTime inválidos"));
    // A second login with the same certificate is refused while its earlier ticket has not
    // expired.
    if (sesiones_.value(huella) > ahora)
        return Falla(QStringLiteral("ns1:coe.alreadyAuthenticated"),
                     QStringLiteral("El CEE ya posee un TA valido para el acceso al WSN solicitado"));

    // Each ticket lasts 12 hours; token and sign are separate random values, and the token is the
    // map key.
    Ticket t{Aleatorio(), cuit, ahora.addSecs(12 * 3600)};
    const QString token = Aleatorio();
    tickets_.insert(token, t);
    sesiones_.insert(huella, t.expira);
    // 3 << 20 is 3 MiB of spaces. The ticket is already stored, so this mode tests only how the
    // client handles an oversized answer.
    if (modoWSAA == Modo::Enorme) return {200, QByteArray(3 << 20, ' ')};
    // Times as the real service writes them: milliseconds and the local offset.
    const QString generado = ahora.toOffsetFromUtc(-3 * 3600).toString(Qt::ISODateWithMs);
    const QString expira = t.expira.toOffsetFromUtc(-3 * 3600).toString(Qt::ISODateWithMs);
    // In this mode token, sign and expiry come from declared entities: good only if they were honoured.
    const bool entidades = modoWSAA == Modo::ConEntidades;
    const QString declaraciones =
        QStringLiteral("<!DOCTYPE loginTicketResponse [<!ENTITY t \"%1\"><!ENTITY s \"%2\"><!ENTITY e \"%3\">]>")
            .arg(token, t.sign, expira);
    // antesDelTicket goes ahead of the XML declaration. uniqueId is the current time in seconds
    // since the epoch. The whole ticket is escaped into the text of loginCmsReturn, so a client
    // must read that text and parse it as a second document.
    const QString respuesta =
        antesDelTicket +
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>%1<loginTicketResponse version=\"1.0\">"
            "<header><source>CN=wsaa, O=AFIP, C=AR</source><destination>SERIALNUMBER=CUIT %2</destination>"
            "<uniqueId>%3</uniqueId><generationTime>%4</generationTime><expirationTime>%5</expirationTime>"
            "</header><credentials><token>%6</token><sign>%7</sign></credentials></loginTicketResponse>")
            .arg(entidades ? declaraciones : QString(), cuit, QString::number(ahora.toSecsSinceEpoch()), generado,
                 entidades ? QStringLiteral("&e;") : expira, entidades ? QStringLiteral("&t;") : token,
                 entidades ? QStringLiteral("&s;") : t.sign);
    return {200, Sobre("<loginCmsResponse xmlns=\"http://wsaa.view.sua.dvadac.desein.afip.gov\"><loginCmsReturn>" +
                       respuesta.toHtmlEscaped().toUtf8() + "</loginCmsReturn></loginCmsResponse>")};
}

// Queries are counted before any check. The modes before the header check answer whatever was
// sent.
RespuestaPrueba ServiciosAfipPrueba::Consulta(const PedidoHttp& p) {
    ++consultasRecibidas;
    if (modoWSFE == Modo::Silencio) return {200, {}, true};
    if (modoWSFE == Modo::Falla500)
        return Falla(QStringLiteral("soap:Server"), QStringLiteral("Servicio momentáneamente no disponible"));
    if (modoWSFE == Modo::Enorme) return {200, QByteArray(3 << 20, ' ')};
    // 100000 nested elements, to test how deep a client's parser is willing to go.
    if (modoWSFE == Modo::Profunda)
        return {200, QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000)};
    if (modoWSFE == Modo::ConEntidades)
        // Were the declarations honoured, this would read as a good answer with number 77.
        return {200,
                "<?xml version=\"1.0\"?><!DOCTYPE soap:Envelope [<!ENTITY n \"77\">"
                "<!ENTITY e SYSTEM \"file:///etc/hostname\">]><soap:Envelope "
                "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                "<FECompUltimoAutorizadoResponse xmlns=\"http://ar.gov.afip.dif.FEV1/\">"
                "<FECompUltimoAutorizadoResult><PtoVta>3</PtoVta><CbteTipo>1</CbteTipo><CbteNro>&n;</CbteNro>"
                "</FECompUltimoAutorizadoResult></FECompUltimoAutorizadoResponse></soap:Body></soap:Envelope>"};
    // SOAPAction must match the quoted operation URI exactly, quotes included.
    if (p.cabeceras.value("soapaction") != "\"http://ar.gov.afip.dif.FEV1/FECompUltimoAutorizado\"" ||
        !p.cabeceras.value("content-type").startsWith("text/xml"))
        return Falla(QStringLiteral("soap:Client"), QStringLiteral("SOAPAction o tipo de contenido desconocidos"));

    auto campo = [&p](const QList<Paso>& resto, bool* hay) {
        return EnRuta(p.cuerpo,
                      QList<Paso>{{kNsSoap, "Envelope"}, {kNsSoap, "Body"}, {kNsFe, "FECompUltimoAutorizado"}} + resto,
                      hay);
    };
    bool hayToken = false, haySign = false, hayCuit = false, hayPto = false, hayTipo = false;
    const QString token = campo({{kNsFe, "Auth"}, {kNsFe, "Token"}}, &hayToken);
    const QString sign = campo({{kNsFe, "Auth"}, {kNsFe, "Sign"}}, &haySign);
    // The received CUIT, point of sale and type are recorded before the presence check, so even a
    // refused query leaves what it carried.
    cuitRecibido = campo({{kNsFe, "Auth"}, {kNsFe, "Cuit"}}, &hayCuit).toUtf8();
    ptoVtaRecibido = campo({{kNsFe, "PtoVta"}}, &hayPto).toUtf8();
    tipoRecibido = campo({{kNsFe, "CbteTipo"}}, &hayTipo).toUtf8();
    // As the service reads it: an element out of place or namespace is simply missing.
    if (!hayToken || !haySign || !hayCuit || !hayPto || !hayTipo)
        return Falla(QStringLiteral("soap:Client"), QStringLiteral("Pedido sin Auth, PtoVta o CbteTipo"));

    QByteArray errores;
    const auto t = tickets_.constFind(token);
    // An unknown token, a sign that does not match, or an expired ticket gives error 600.
    // DosErrores and the CUIT check apply only to a valid ticket.
    if (t == tickets_.cend() || t->sign != sign || t->expira < plataforma::Ahora())
        errores =
            "<Err><Code>600</Code><Msg>ValidacionDeToken: Error al verificar hash: VerificacionDeHash</Msg></Err>";
    else if (modoWSFE == Modo::DosErrores)
        errores =
            "<Err><Code>10015</Code><Msg>Campo PtoVta inv&#225;lido</Msg></Err>"
            "<Err><Code>10016</Code><Msg>Campo CbteTipo &lt;1&gt; no habilitado</Msg></Err>";
    else if (!QRegularExpression(QStringLiteral("^\\d{11}$")).match(QString::fromUtf8(cuitRecibido)).hasMatch() ||
             QString::fromUtf8(cuitRecibido) != t->cuit)
        errores = "<Err><Code>600</Code><Msg>ValidacionDeToken: No apareci&#243; CUIT en lista de relaciones: " +
                  QString::fromUtf8(cuitRecibido).toHtmlEscaped().toUtf8() + "</Msg></Err>";
    // ultimoNumero is formatted with no decimals, so 41 gives "41"; any error makes the number 0
    // and adds the Errors block.
    QByteArray resultado =
        "<FECompUltimoAutorizadoResponse xmlns=\"http://ar.gov.afip.dif.FEV1/\">"
        "<FECompUltimoAutorizadoResult><PtoVta>" +
        ptoVtaRecibido + "</PtoVta><CbteTipo>" + tipoRecibido + "</CbteTipo><CbteNro>" +
        (errores.isEmpty() ? QByteArray::number(ultimoNumero, 'f', 0) : QByteArray("0")) + "</CbteNro>";
    if (!errores.isEmpty()) {
        ultimaFalla = QString::fromUtf8(errores);
        resultado += "<Errors>" + errores + "</Errors>";
    }
    // Every answer, with or without errors, carries one event.
    resultado +=
        "<Events><Evt><Code>1</Code><Msg>Aviso de prueba</Msg></Evt></Events>"
        "</FECompUltimoAutorizadoResult></FECompUltimoAutorizadoResponse>";
    return {200, Sobre(resultado)};
}

}  // namespace pruebas
