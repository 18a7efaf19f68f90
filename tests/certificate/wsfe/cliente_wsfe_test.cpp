// The electronic-invoice client against the loopback services: real signatures, real HTTP.
#include "certificate/wsfe/ClienteWSFEServicios.h"
#include "certificate/wsfe/soap.h"
#include "platform/red.h"
#include "platform/reloj.h"
#include "platform/rutas.h"
#include "servicios_prueba.h"
#include "tests/support/apoyo.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>

#include <sys/stat.h>

using pruebas::ServiciosAfipPrueba;
using ModoServicio = ServiciosAfipPrueba::Modo;

namespace {

constexpr double kCuit = 20123456786.0;

// Held as a double because setCuit takes one; LoginYConsultaConCadaFormaDeCertificadoYClave checks
// that it still goes out as the 11 digits "20123456786", the same number the certificates are
// issued for in Material.
int ModoArchivo(const QString& ruta) {
    struct stat st {};
    // Gives only the permission bits of the mode, or -1 when stat fails. For example, a file stat
    // reports as 0100600 gives 0600 after the mask with 0777.
    return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// One authority, a foreign one and the certificates, made once for the whole program.
struct Material {
    // Every generated key and certificate lives here, and QTemporaryDir deletes it when Material
    // is destroyed in TearDownTestSuite.
    QTemporaryDir dir;
    QString ruta(const char* n) const { return dir.filePath(QString::fromLatin1(n)); }
    // The services under test are built with ac's certificate, so only ac counts as trusted; ajena
    // issues a certificate for the same CUIT that they must reject.
    std::unique_ptr<pruebas::AutoridadPrueba> ac, ajena;
    // crt and key are the main pair. keyPkcs1 and crtDer hold that same key and certificate in
    // other encodings. The Ajena pair comes from the foreign authority, keyOtra matches no
    // certificate, and crtSegundo/keySegundo is a second certificate from ac for the same CUIT.
    QString crt, key, keyPkcs1, crtDer, crtAjena, keyAjena, keyOtra, crtSegundo, keySegundo;
    QSslConfiguration tls;

    // The order matters: both authorities must exist before they issue anything, and the PKCS#1
    // and DER copies are converted from key and crt, so they must come after the first Emite.
    Material() {
        ac = std::make_unique<pruebas::AutoridadPrueba>(ruta("ac"), QStringLiteral("AC Prueba"));
        ajena = std::make_unique<pruebas::AutoridadPrueba>(ruta("ajena"), QStringLiteral("AC Ajena"));
        crt = ruta("cert.crt");
        key = ruta("privada.key");
        keyPkcs1 = ruta("pkcs1.key");
        crtDer = ruta("cert.der");
        crtAjena = ruta("ajena.crt");
        keyAjena = ruta("ajena.key");
        keyOtra = ruta("otra.key");
        crtSegundo = ruta("segundo.crt");
        keySegundo = ruta("segundo.key");
        ac->Emite(QStringLiteral("20123456786"), key, crt);
        // -traditional makes openssl write the PKCS#1 "RSA PRIVATE KEY" form of the same key that
        // Emite wrote as PKCS#8.
        pruebas::Openssl({"rsa", "-in", key, "-traditional", "-out", keyPkcs1}, dir.path());
        pruebas::Openssl({"x509", "-in", crt, "-outform", "DER", "-out", crtDer}, dir.path());
        ajena->Emite(QStringLiteral("20123456786"), keyAjena, crtAjena);
        // A second certificate for the same CUIT from the trusted authority; it shows that tickets
        // are kept per certificate, not per CUIT.
        ac->Emite(QStringLiteral("20123456786"), keySegundo, crtSegundo);
        // A fresh 2048-bit key that belongs to no certificate, used for the key-mismatch case.
        pruebas::Openssl({"genrsa", "-out", keyOtra, "2048"}, dir.path());
        // The HTTPS server configuration signed by ac, used only by
        // HttpsVerificaElCertificadoDelServicio.
        tls = ac->TlsServidor();
    }
};

class ClienteWSFETest : public ::testing::Test {
protected:
    // The material is made once and shared by every test in the suite. Tests only read its paths,
    // so no test can disturb another through it.
    static void SetUpTestSuite() { m_ = new Material; }
    static void TearDownTestSuite() {
        delete m_;
        m_ = nullptr;
    }
    // Each test points the user data folder at its own empty temporary directory before anything
    // else runs. The ASSERT stops the test if that directory could not be made.
    void SetUp() override {
        ASSERT_TRUE(datos_.isValid());
        plataforma::FijaCarpetaDatosUsuario(datos_.path());
    }
    // The CUIT and WSFE address are set here; the WSAA address is not stored on the client but
    // given to each Autenticar call.
    std::unique_ptr<ClienteWSFEServicios> Cliente(const ServiciosAfipPrueba& s, double cuit = kCuit) {
        auto c = std::make_unique<ClienteWSFEServicios>();
        c->setCuit(cuit);
        c->setUrlWSFE(s.urlWSFE());
        return c;
    }
    static Material* m_;
    QTemporaryDir datos_;
    // Both are built from the setters that tests change. Because they are declared after datos_,
    // they are destroyed before it.
    pruebas::Restaura datosUsuario_{plataforma::FijaCarpetaDatosUsuario}, reloj_{plataforma::FijaReloj};
};
Material* ClienteWSFETest::m_ = nullptr;

// Each row names Material fields through pointers to members, so one loop tries PEM or DER
// certificates with PKCS#8 or PKCS#1 keys against the same services.
TEST_F(ClienteWSFETest, LoginYConsultaConCadaFormaDeCertificadoYClave) {
    const struct {
        const char* caso;
        QString Material::*crt;
        QString Material::*key;
    } casos[] = {
        {"PEM y PKCS#8", &Material::crt, &Material::key},
        {"PEM y PKCS#1", &Material::crt, &Material::keyPkcs1},
        {"DER y PKCS#8", &Material::crtDer, &Material::key},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The kept tickets are cleared so that every case really logs in with its own pair,
        // instead of reusing the ticket an earlier case left.
        QDir(wsfe::CarpetaTickets()).removeRecursively();
        ServiciosAfipPrueba s(m_->ac->certificado());
        // The number the fake WSFE reports back, checked through nro after the query.
        s.ultimoNumero = 1234;
        auto cliente = Cliente(s);
        ASSERT_TRUE(cliente->Autenticar(m_->*c.crt, m_->*c.key, s.urlWSAA()))
            << cliente->UltimoError().toStdString() << " / " << s.ultimaFalla.toStdString();
        double nro = -1;
        bool ok = false;
        // Point of sale 7 and type 1, so the checks below can see the service received exactly
        // these values.
        cliente->UltimoComprobanteAutorizado(7, 1, nro, ok);
        EXPECT_TRUE(ok) << cliente->UltimoError().toStdString();
        EXPECT_EQ(nro, 1234);
        EXPECT_EQ(cliente->UltimoError(), QString());
        // The CUIT goes as an 11-digit integer, never in exponent form.
        EXPECT_EQ(s.cuitRecibido, "20123456786");
        EXPECT_EQ(s.ptoVtaRecibido, "7");
        EXPECT_EQ(s.tipoRecibido, "1");
    }
}

TEST_F(ClienteWSFETest, LoginRechazadoOFallido) {
    // A local port with nothing listening, used for the row whose cerrado flag is set.
    const quint16 cerrado = pruebas::PuertoCerrado();
    const struct {
        const char* caso;
        QString Material::*crt;
        QString Material::*key;
        // modo sets how the fake WSAA behaves. error is a prefix of the expected message.
        // llegaPedido tells whether the login request must reach the service; it is false for the
        // cases the client rejects locally, before it sends anything.
        ModoServicio modo;
        bool cerrado;
        const char* error;
        bool llegaPedido;
    } casos[] = {
        {"certificado de otra autoridad", &Material::crtAjena, &Material::keyAjena, ModoServicio::Normal, false,
         "Certificado no emitido por AC de confianza (ns1:cms.cert.untrusted)", true},
        {"clave de otro certificado", &Material::crt, &Material::keyOtra, ModoServicio::Normal, false,
         "La clave privada no corresponde al certificado.", false},
        {"clave ausente", &Material::crt, nullptr, ModoServicio::Normal, false,
         "Debe informar la ruta de la clave privada.", false},
        {"certificado que no es tal", &Material::key, &Material::key, ModoServicio::Normal, false,
         "El archivo no contiene un certificado válido", false},
        {"servicio que no responde", &Material::crt, &Material::key, ModoServicio::Silencio, false,
         "Se agotó el tiempo de espera", true},
        {"puerto cerrado", &Material::crt, &Material::key, ModoServicio::Normal, true, "No se pudo comunicar con",
         false},
        {"respuesta desmedida", &Material::crt, &Material::key, ModoServicio::Enorme, false,
         "La respuesta de http://127.0.0.1:", true},
        {"ticket con declaraciones de entidades", &Material::crt, &Material::key, ModoServicio::ConEntidades, false,
         "Respuesta inesperada del servicio de autenticación (HTTP 200).", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ServiciosAfipPrueba s(m_->ac->certificado());
        s.modoWSAA = c.modo;
        auto cliente = Cliente(s);
        // A short limit keeps the silent-service case from waiting for the client's default
        // timeout.
        if (c.modo == ModoServicio::Silencio) cliente->setLimiteMs(300);
        const QString url =
            c.cerrado ? QStringLiteral("http://127.0.0.1:%1/ws/services/LoginCms").arg(cerrado) : s.urlWSAA();
        // A null member pointer stands for "no key given", and an empty path is passed instead.
        EXPECT_FALSE(cliente->Autenticar(m_->*c.crt, c.key ? m_->*c.key : QString(), url));
        // Only a prefix is compared, because messages such as "No se pudo comunicar con" go on
        // with the address and the network's own detail.
        EXPECT_TRUE(cliente->UltimoError().startsWith(QString::fromUtf8(c.error)))
            << cliente->UltimoError().toStdString();
        EXPECT_EQ(s.pedidos(), c.llegaPedido ? 1 : 0);
        // Without a ticket the query is refused without going out.
        double nro = 0;
        bool ok = true;
        cliente->UltimoComprobanteAutorizado(1, 1, nro, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(s.consultasRecibidas, 0);
        // After a failed login, the ticket folder either does not exist or holds no file.
        EXPECT_FALSE(QFile::exists(wsfe::CarpetaTickets()) && !QDir(wsfe::CarpetaTickets()).isEmpty());
    }
}

// In every row the login succeeds and only the invoice query fails. Errors from the service come
// as "code - message", joined with "; " when there are several, and a SOAP fault comes as its text
// followed by its code in brackets.
TEST_F(ClienteWSFETest, ConsultaRechazadaOFallida) {
    const struct {
        const char* caso;
        double cuit;
        ModoServicio modo;
        const char* error;
    } casos[] = {
        {"CUIT que el certificado no representa", 20999999995.0, ModoServicio::Normal,
         "600 - ValidacionDeToken: No apareció CUIT en lista de relaciones: 20999999995"},
        {"dos errores", kCuit, ModoServicio::DosErrores,
         "10015 - Campo PtoVta inválido; 10016 - Campo CbteTipo <1> no habilitado"},
        {"HTTP 500 con falla SOAP", kCuit, ModoServicio::Falla500,
         "Servicio momentáneamente no disponible (soap:Server)"},
        {"servicio que no responde", kCuit, ModoServicio::Silencio, "Se agotó el tiempo de espera"},
        {"respuesta desmedida", kCuit, ModoServicio::Enorme, "La respuesta de http://127.0.0.1:"},
        {"anidamiento sin medida", kCuit, ModoServicio::Profunda,
         "Respuesta inesperada del servicio de facturación (HTTP 200): la respuesta anida más de 64 niveles"},
        {"documento con entidades externas", kCuit, ModoServicio::ConEntidades,
         "Respuesta inesperada del servicio de facturación (HTTP 200)."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Each case starts with no kept ticket, so its Autenticar really reaches its own fresh
        // service.
        QDir(wsfe::CarpetaTickets()).removeRecursively();
        ServiciosAfipPrueba s(m_->ac->certificado());
        s.modoWSFE = c.modo;
        auto cliente = Cliente(s, c.cuit);
        if (c.modo == ModoServicio::Silencio) cliente->setLimiteMs(300);
        // An ASSERT, so that any failure seen below comes from the query and not from the login.
        ASSERT_TRUE(cliente->Autenticar(m_->crt, m_->key, s.urlWSAA())) << cliente->UltimoError().toStdString();
        double nro = -1;
        bool ok = true;
        cliente->UltimoComprobanteAutorizado(3, 1, nro, ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(cliente->UltimoError().startsWith(QString::fromUtf8(c.error)))
            << cliente->UltimoError().toStdString();
        // Exactly one query reaches the service in every case, including the timeout, so none of
        // these failures makes the client send the query again.
        EXPECT_EQ(s.consultasRecibidas, 1);
    }
}

// The ticket request as signed: its times ten minutes either side of now, in local time with
// the offset (here three hours west).
TEST_F(ClienteWSFETest, PedidoDeTicketConSusHoras) {
    // The clock is fixed at 10:00 local time. At -03:00 the expected window runs from 09:50-03:00
    // to 10:10-03:00.
    const QDateTime ahora(QDate(2025, 3, 14), QTime(10, 0, 0));
    ASSERT_EQ(ahora.offsetFromUtc(), -3 * 3600) << "runs with TZ=ART3, as ctest starts it";
    plataforma::FijaReloj([ahora] { return ahora; });
    ServiciosAfipPrueba s(m_->ac->certificado());
    auto cliente = Cliente(s);
    ASSERT_TRUE(cliente->Autenticar(m_->crt, m_->key, s.urlWSAA())) << cliente->UltimoError().toStdString();
    // The request the fake WSAA received is parsed with the same leaf reader the client uses on
    // its answers.
    const auto hojas = wsfe::LeeHojas(s.pedidoTicket);
    ASSERT_TRUE(hojas) << s.pedidoTicket.toStdString();
    const struct {
        const char* ruta;
        QString valor;
    } campos[] = {
        {"loginTicketRequest/header/generationTime", QStringLiteral("2025-03-14T09:50:00-03:00")},
        {"loginTicketRequest/header/expirationTime", QStringLiteral("2025-03-14T10:10:00-03:00")},
        {"loginTicketRequest/service", QStringLiteral("wsfe")},
    };
    for (const auto& c : campos) EXPECT_EQ(wsfe::TextoHoja(*hojas, QString::fromLatin1(c.ruta)), c.valor) << c.ruta;
    // The service takes any unsigned 32-bit number.
    bool numero = false;
    // toUInt fails on a negative number or on one above 4294967295, and zero is rejected
    // separately.
    const uint id = wsfe::TextoHoja(*hojas, QStringLiteral("loginTicketRequest/header/uniqueId")).toUInt(&numero);
    EXPECT_TRUE(numero && id > 0);
}

// A ticket counts only from a 200 answer and when it can be read; the reason it could not
// goes with the message.
TEST_F(ClienteWSFETest, TicketSoloDeUnaRespuestaCorrecta) {
    // A well-formed ticket that expires twelve hours from the real current time, so it is valid
    // whenever the test runs.
    const QString bueno = QStringLiteral(
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><loginTicketResponse version=\"1.0\"><header>"
                              "<expirationTime>%1</expirationTime></header><credentials><token>T</token><sign>S</sign>"
                              "</credentials></loginTicketResponse>")
                              .arg(QDateTime::currentDateTime().addSecs(12 * 3600).toString(Qt::ISODateWithMs));
    // 100 nested elements, beyond the 64 levels that the expected error names.
    const QString hondo = QStringLiteral("<a>").repeated(100) + QStringLiteral("</a>").repeated(100);
    const struct {
        const char* caso;
        int estado;
        QString ticket;
        QString error;  // empty: logged in
    } casos[] = {
        {"HTTP 500 sin falla", 500, bueno,
         QStringLiteral("Respuesta inesperada del servicio de autenticación (HTTP 500).")},
        {"ticket sin medida", 200, hondo,
         QStringLiteral("Respuesta inesperada del servicio de autenticación (HTTP 200): la respuesta anida más de 64 "
                        "niveles de elementos.")},
        {"correcta", 200, bueno, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QDir(wsfe::CarpetaTickets()).removeRecursively();
        const QByteArray cuerpo =
            pruebas::Sobre("<loginCmsResponse xmlns=\"http://wsaa.view.sua.dvadac.desein.afip.gov\"><loginCmsReturn>" +
                           c.ticket.toHtmlEscaped().toUtf8() + "</loginCmsReturn></loginCmsResponse>");
        // Every request gets the case's status and body; here only the HTTP status and the ticket
        // text change between cases.
        pruebas::ServidorHttp wsaa([&](const pruebas::PedidoHttp&) {
            return pruebas::RespuestaPrueba{c.estado, cuerpo};
        });
        auto cliente = std::make_unique<ClienteWSFEServicios>();
        // Autenticar must succeed exactly in the rows whose expected error is empty.
        EXPECT_EQ(cliente->Autenticar(m_->crt, m_->key, wsaa.url(QStringLiteral("/ws/services/LoginCms"))),
                  c.error.isEmpty());
        EXPECT_EQ(cliente->UltimoError(), c.error);
    }
}

// The last number counts only from a 200 answer with a numeric CbteNro in its result; a CUIT
// that cannot be 11 digits is not sent.
TEST_F(ClienteWSFETest, NumeroSoloDeUnaRespuestaCorrecta) {
    ServiciosAfipPrueba s(m_->ac->certificado());
    // The answer is built from pieces, so each row can add a CbteNro, a non-numeric one, or none
    // at all.
    const QByteArray respuesta = "<FECompUltimoAutorizadoResponse xmlns=\"http://ar.gov.afip.dif.FEV1/\">";
    const QByteArray resultado = respuesta + "<FECompUltimoAutorizadoResult><PtoVta>1</PtoVta>";
    const QByteArray fin = "</FECompUltimoAutorizadoResult></FECompUltimoAutorizadoResponse>";
    const struct {
        const char* caso;
        double cuit;
        int estado;
        QByteArray cuerpo;
        // This is what nro must read after the call. It starts at -1, so a refused query has to
        // leave it at -1.
        double numero;  // -1: refused
        QString error;
    } casos[] = {
        {"correcta", kCuit, 200, pruebas::Sobre(resultado + "<CbteNro>5</CbteNro>" + fin), 5, {}},
        {"HTTP 500 sin falla", kCuit, 500, pruebas::Sobre(resultado + "<CbteNro>5</CbteNro>" + fin), -1,
         QStringLiteral("Respuesta inesperada del servicio de facturación (HTTP 500).")},
        {"sin numero", kCuit, 200, pruebas::Sobre(resultado + fin), -1,
         QStringLiteral("Respuesta inesperada del servicio de facturación (HTTP 200).")},
        {"numero que no es tal", kCuit, 200, pruebas::Sobre(resultado + "<CbteNro>cinco</CbteNro>" + fin), -1,
         QStringLiteral("Respuesta inesperada del servicio de facturación (HTTP 200).")},
        {"CUIT de 12 cifras", 100000000000.0, 200, pruebas::Sobre(resultado + "<CbteNro>5</CbteNro>" + fin), -1,
         QStringLiteral("El CUIT no es válido.")},
        {"CUIT negativo", -20123456786.0, 200, pruebas::Sobre(resultado + "<CbteNro>5</CbteNro>" + fin), -1,
         QStringLiteral("El CUIT no es válido.")},
        {"CUIT no numerico", std::nan(""), 200, pruebas::Sobre(resultado + "<CbteNro>5</CbteNro>" + fin), -1,
         QStringLiteral("El CUIT no es válido.")},
    };
    // A single login serves every row: only the WSFE address changes per case, so the same ticket
    // is used throughout.
    auto cliente = Cliente(s);
    ASSERT_TRUE(cliente->Autenticar(m_->crt, m_->key, s.urlWSAA())) << cliente->UltimoError().toStdString();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        pruebas::ServidorHttp wsfe([&](const pruebas::PedidoHttp&) {
            return pruebas::RespuestaPrueba{c.estado, c.cuerpo};
        });
        // The CUIT is set after the login, so its check can only happen when the query is made.
        cliente->setCuit(c.cuit);
        cliente->setUrlWSFE(wsfe.url(QStringLiteral("/wsfev1/service.asmx")));
        double nro = -1;
        bool ok = false;
        cliente->UltimoComprobanteAutorizado(1, 1, nro, ok);
        EXPECT_EQ(ok, c.numero >= 0);
        EXPECT_EQ(nro, c.numero);
        EXPECT_EQ(cliente->UltimoError(), c.error);
        // A CUIT that cannot be sent never reaches the service.
        EXPECT_EQ(wsfe.pedidos(), c.error == QStringLiteral("El CUIT no es válido.") ? 0 : 1);
    }
}

TEST_F(ClienteWSFETest, HttpsVerificaElCertificadoDelServicio) {
    // Without a local certificate the fake services could not serve HTTPS at all, and the test
    // would prove nothing.
    ASSERT_FALSE(m_->tls.localCertificate().isNull());
    ServiciosAfipPrueba s(m_->ac->certificado(), m_->tls);
    ASSERT_TRUE(s.urlWSAA().startsWith(QStringLiteral("https://127.0.0.1:")));

    // An authority the system does not know: refused before anything is sent.
    auto sinConfianza = Cliente(s);
    // This client has not been told about ac, so the TLS handshake fails and no request is
    // counted.
    EXPECT_FALSE(sinConfianza->Autenticar(m_->crt, m_->key, s.urlWSAA()));
    EXPECT_TRUE(sinConfianza->UltimoError().startsWith(QStringLiteral("No se pudo comunicar con https://127.0.0.1:")))
        << sinConfianza->UltimoError().toStdString();
    EXPECT_EQ(s.pedidos(), 0);

    // The manager keeps a host's connection with the TLS settings it was made with, and the
    // program never changes them for a host; this test does, so it starts afresh.
    plataforma::RedCompartida().clearConnectionCache();
    auto conConfianza = Cliente(s);
    // The client now trusts the certificates read from ac's file.
    conConfianza->setAutoridadesTls(QSslCertificate::fromPath(m_->ac->certificado()));
    ASSERT_TRUE(conConfianza->Autenticar(m_->crt, m_->key, s.urlWSAA())) << conConfianza->UltimoError().toStdString();
    double nro = 0;
    bool ok = false;
    conConfianza->UltimoComprobanteAutorizado(2, 1, nro, ok);
    EXPECT_TRUE(ok) << conConfianza->UltimoError().toStdString();
    // Two requests: the login and the query.
    EXPECT_EQ(s.pedidos(), 2);
}

TEST_F(ClienteWSFETest, ElTicketSeGuardaYSeReusaHastaPocoAntesDeVencer) {
    ServiciosAfipPrueba s(m_->ac->certificado());
    {
        auto primero = Cliente(s);
        ASSERT_TRUE(primero->Autenticar(m_->crt, m_->key, s.urlWSAA())) << primero->UltimoError().toStdString();
    }
    ASSERT_EQ(s.loginsRecibidos, 1);

    // Kept for its owner only.
    const QStringList archivos = QDir(wsfe::CarpetaTickets()).entryList(QDir::Files);
    ASSERT_EQ(archivos.size(), 1);
    const QString archivo = QDir(wsfe::CarpetaTickets()).filePath(archivos.first());
    // Read and write for the owner only; the folder is 0700, so only its owner may list or enter
    // it.
    EXPECT_EQ(ModoArchivo(archivo), 0600);
    EXPECT_EQ(ModoArchivo(wsfe::CarpetaTickets()), 0700);

    // A new client (as after a restart) logs in without asking again; the kept ticket works.
    auto segundo = Cliente(s);
    ASSERT_TRUE(segundo->Autenticar(m_->crt, m_->key, s.urlWSAA())) << segundo->UltimoError().toStdString();
    // Still one login: the ticket was read back from the file.
    EXPECT_EQ(s.loginsRecibidos, 1);
    double nro = 0;
    bool ok = false;
    segundo->UltimoComprobanteAutorizado(1, 1, nro, ok);
    EXPECT_TRUE(ok) << segundo->UltimoError().toStdString();

    // Another WSAA address is another ticket.
    ServiciosAfipPrueba otra(m_->ac->certificado());
    // A second fake service answers at another address, so its login is counted on otra and not on
    // s.
    ASSERT_TRUE(Cliente(otra)->Autenticar(m_->crt, m_->key, otra.urlWSAA()));
    EXPECT_EQ(otra.loginsRecibidos, 1);

    // Another certificate at the same address: its own ticket, not the first one's.
    auto otroCertificado = Cliente(s);
    ASSERT_TRUE(otroCertificado->Autenticar(m_->crtSegundo, m_->keySegundo, s.urlWSAA()))
        << otroCertificado->UltimoError().toStdString();
    // The second certificate logs in at s, raising its count to 2, and its ticket is a third file
    // next to the first two.
    EXPECT_EQ(s.loginsRecibidos, 2);
    EXPECT_EQ(QDir(wsfe::CarpetaTickets()).entryList(QDir::Files).size(), 3);

    // Near its expiry the ticket is not taken as it is: the service is asked again. Its own
    // ticket still valid, it refuses as the real one does, and the kept ticket, not yet past its
    // end, serves after all.
    const QDateTime inicio = QDateTime::currentDateTime();
    // This relies on the fake service's tickets lasting twelve hours. Five minutes before the end,
    // the client asks again (login 3); the refusal leaves UltimoError empty, and the kept ticket
    // still answers the query.
    const QDateTime casiVencido = inicio.addSecs(12 * 3600 - 5 * 60);
    plataforma::FijaReloj([casiVencido] { return casiVencido; });
    auto tercero = Cliente(s);
    ASSERT_TRUE(tercero->Autenticar(m_->crt, m_->key, s.urlWSAA())) << tercero->UltimoError().toStdString();
    EXPECT_EQ(s.loginsRecibidos, 3);
    EXPECT_EQ(tercero->UltimoError(), QString());
    tercero->UltimoComprobanteAutorizado(1, 1, nro, ok);
    EXPECT_TRUE(ok) << tercero->UltimoError().toStdString();

    // Past its end it is dropped, and the service gives a new one.
    const QDateTime vencido = inicio.addSecs(12 * 3600 + 60);
    plataforma::FijaReloj([vencido] { return vencido; });
    auto cuarto = Cliente(s);
    ASSERT_TRUE(cuarto->Autenticar(m_->crt, m_->key, s.urlWSAA())) << cuarto->UltimoError().toStdString();
    EXPECT_EQ(s.loginsRecibidos, 4);
    cuarto->UltimoComprobanteAutorizado(1, 1, nro, ok);
    EXPECT_TRUE(ok) << cuarto->UltimoError().toStdString();
}

// The service refuses a new ticket while its last one lasts. Without that ticket kept, with
// it unreadable or in its last minute, the refusal is the answer: no login with an empty token.
TEST_F(ClienteWSFETest, YaAutenticadoSinTicketGuardadoUsableEsUnError) {
    // After each row's damage, the same service still holds the first ticket as valid. So the
    // second login is refused, and the client must report that refusal.
    const struct {
        const char* nombre;
        std::function<void()> estropea;
    } casos[] = {
        {"sin la carpeta de tickets", [] { ASSERT_TRUE(QDir(wsfe::CarpetaTickets()).removeRecursively()); }},
        {"ticket ilegible",
         [] {
             const QDir carpeta(wsfe::CarpetaTickets());
             const QStringList archivos = carpeta.entryList(QDir::Files);
             ASSERT_EQ(archivos.size(), 1);
             // The file keeps its name but its contents are no longer XML.
             ASSERT_TRUE(pruebas::EscribeBytes(carpeta.filePath(archivos.first()), "no es un ticket"));
         }},
        // A good ticket padded past the size a ticket file may have is not read.
        {"ticket demasiado grande",
         [] {
             const QDir carpeta(wsfe::CarpetaTickets());
             const QStringList archivos = carpeta.entryList(QDir::Files);
             ASSERT_EQ(archivos.size(), 1);
             const QString ruta = carpeta.filePath(archivos.first());
             // Only trailing spaces are added, so the ticket is still well-formed; what makes it
             // unread is its size, grown by 64 KiB.
             ASSERT_TRUE(pruebas::EscribeBytes(ruta, pruebas::LeeBytes(ruta) + QByteArray(64 * 1024, ' ')));
         }},
        // Too close to its end for one more query (last: the clock stays moved).
        {"ticket a medio minuto de vencer",
         [] {
             const QDateTime casiVencido = QDateTime::currentDateTime().addSecs(12 * 3600 - 30);
             plataforma::FijaReloj([casiVencido] { return casiVencido; });
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // With no kept ticket, the first Autenticar below really logs in (login 1) and writes the
        // file that estropea then damages.
        QDir(wsfe::CarpetaTickets()).removeRecursively();
        ServiciosAfipPrueba s(m_->ac->certificado());
        // An ASSERT inside estropea only leaves that lambda, but its failure is still recorded
        // against the test.
        ASSERT_TRUE(Cliente(s)->Autenticar(m_->crt, m_->key, s.urlWSAA()));
        c.estropea();
        auto cliente = Cliente(s);
        EXPECT_FALSE(cliente->Autenticar(m_->crt, m_->key, s.urlWSAA()));
        // Exactly one more login request was sent; it was refused, and the client did not try
        // again.
        EXPECT_EQ(s.loginsRecibidos, 2);
        EXPECT_TRUE(cliente->UltimoError().contains(QStringLiteral("alreadyAuthenticated")))
            << cliente->UltimoError().toStdString();
        EXPECT_TRUE(cliente->UltimoError().contains(
            QStringLiteral("El CEE ya posee un TA valido para el acceso al WSN solicitado")))
            << cliente->UltimoError().toStdString();
        double nro = 0;
        bool ok = true;
        cliente->UltimoComprobanteAutorizado(1, 1, nro, ok);
        EXPECT_FALSE(ok);
        // With no usable token, the query is refused locally and never reaches the service.
        EXPECT_EQ(s.consultasRecibidas, 0);
    }
}

// Tickets are kept only in a folder of the user's own: one planted as a link to someone
// else's open folder gets nothing, and an open one of ours is closed first.
TEST_F(ClienteWSFETest, TicketsSoloEnCarpetaPropia) {
    QTemporaryDir ajena;
    // A world-writable folder belonging to no particular user of the program.
    ASSERT_EQ(::chmod(QFile::encodeName(ajena.path()).constData(), 0777), 0);
    // A link at the ticket path points to that open folder. Because SetUp gave a fresh data
    // folder, nothing exists at this path yet.
    ASSERT_TRUE(QFile::link(ajena.path(), wsfe::CarpetaTickets()));
    ServiciosAfipPrueba s(m_->ac->certificado());
    auto cliente = Cliente(s);
    // The login still succeeds; only the keeping of the ticket is refused.
    ASSERT_TRUE(cliente->Autenticar(m_->crt, m_->key, s.urlWSAA())) << cliente->UltimoError().toStdString();
    EXPECT_TRUE(QDir(ajena.path()).isEmpty());
    // QFile::remove takes away the link itself, leaving the linked folder in place.
    ASSERT_TRUE(QFile::remove(wsfe::CarpetaTickets()));

    // A fresh service, as when the first ticket has expired.
    ServiciosAfipPrueba s2(m_->ac->certificado());
    ASSERT_TRUE(QDir().mkdir(wsfe::CarpetaTickets()));
    // Our own folder, but open to everyone.
    ASSERT_EQ(::chmod(QFile::encodeName(wsfe::CarpetaTickets()).constData(), 0777), 0);
    ASSERT_TRUE(Cliente(s2)->Autenticar(m_->crt, m_->key, s2.urlWSAA()));
    // The client has narrowed it to 0700 and then kept the one ticket inside it.
    EXPECT_EQ(ModoArchivo(wsfe::CarpetaTickets()), 0700);
    EXPECT_EQ(QDir(wsfe::CarpetaTickets()).entryList(QDir::Files).size(), 1);
}

TEST_F(ClienteWSFETest, TicketConBlancosAntesDeSuDeclaracionSeLeeYSeGuarda) {
    for (const char* antes : {"\n", "\r\n", "  \t\r\n  "}) {
        // Percent-encoding makes the tab and the CR/LF visible in the trace output.
        SCOPED_TRACE(QByteArray(antes).toPercentEncoding().constData());
        QDir(wsfe::CarpetaTickets()).removeRecursively();
        ServiciosAfipPrueba s(m_->ac->certificado());
        s.antesDelTicket = QString::fromLatin1(antes);
        auto cliente = Cliente(s);
        // The ticket arrives with whitespace before its XML declaration, in each of the three
        // forms being tried.
        ASSERT_TRUE(cliente->Autenticar(m_->crt, m_->key, s.urlWSAA())) << cliente->UltimoError().toStdString();
        double nro = 0;
        bool ok = false;
        cliente->UltimoComprobanteAutorizado(1, 1, nro, ok);
        EXPECT_TRUE(ok) << cliente->UltimoError().toStdString();
        // Kept: the next start does not ask the service again (it would refuse for 12 hours).
        ASSERT_TRUE(Cliente(s)->Autenticar(m_->crt, m_->key, s.urlWSAA()));
        EXPECT_EQ(s.loginsRecibidos, 1);
    }
}

}  // namespace
