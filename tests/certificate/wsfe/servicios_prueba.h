#pragma once
// Test stand-ins for the tax authority on 127.0.0.1: a certificate authority made with the
// openssl program, and one HTTP server holding a WSAA that verifies the CMS signature
// against that authority and a WSFE that checks the ticket and the CUIT.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <optional>

namespace pruebas {

// Runs the openssl program; fails the current test when it does not succeed.
bool Openssl(const QStringList& argumentos, const QString& carpeta);

// A certificate authority in its own folder.
class AutoridadPrueba {
public:
    // Makes the authority's key and self-signed certificate under `carpeta`.
    AutoridadPrueba(const QString& carpeta, const QString& nombre);
    QString certificado() const { return crt_; }
    // Signs a request; the certificate (PEM) goes to `rutaCrt`.
    bool FirmaPedido(const QString& rutaCsr, const QString& rutaCrt);
    // A new key (PKCS#8 PEM) and a certificate for the CUIT, as the assistant asks for them.
    bool Emite(const QString& cuit, const QString& rutaKey, const QString& rutaCrt);
    // A TLS configuration for a server at 127.0.0.1 whose certificate this authority signs.
    QSslConfiguration TlsServidor();

private:
    QString carpeta_, crt_, key_;
    int serie_ = 1000;
};

struct PedidoHttp {
    QByteArray metodo, ruta;
    QHash<QByteArray, QByteArray> cabeceras;  // names in lower case
    QByteArray cuerpo;
};

struct RespuestaPrueba {
    int estado = 200;
    QByteArray cuerpo;
    bool silencio = false;  // never answer
};

// HTTP/1.1 (HTTPS with a TLS configuration) on 127.0.0.1, port chosen by the system, one
// answer per connection.
class ServidorHttp : public QObject {
public:
    explicit ServidorHttp(std::function<RespuestaPrueba(const PedidoHttp&)> atiende,
                          const std::optional<QSslConfiguration>& tls = std::nullopt);
    quint16 puerto() const { return servidor_->serverPort(); }
    QString url(const QString& ruta) const;
    int pedidos() const { return pedidos_; }

private:
    void Lee(QTcpSocket* s);
    std::function<RespuestaPrueba(const PedidoHttp&)> atiende_;
    bool tls_ = false;
    std::unique_ptr<QTcpServer> servidor_;
    int pedidos_ = 0;
};

// WSAA at /ws/services/LoginCms and WSFE at /wsfev1/service.asmx on one server.
class ServiciosAfipPrueba {
public:
    enum class Modo { Normal, Falla500, Silencio, Enorme, ConEntidades, DosErrores, Profunda };

    explicit ServiciosAfipPrueba(const QString& certificadoAutoridad,
                                 const std::optional<QSslConfiguration>& tls = std::nullopt);
    QString urlWSAA() const { return http_.url(QStringLiteral("/ws/services/LoginCms")); }
    QString urlWSFE() const { return http_.url(QStringLiteral("/wsfev1/service.asmx")); }

    Modo modoWSAA = Modo::Normal;
    Modo modoWSFE = Modo::Normal;
    double ultimoNumero = 41;  // what WSFE answers as the last voucher
    QString antesDelTicket;    // written before the issued ticket's XML declaration

    int loginsRecibidos = 0;
    int consultasRecibidas = 0;
    QString ultimaFalla;                                    // why the last request was refused, for diagnosis
    QByteArray cuitRecibido, ptoVtaRecibido, tipoRecibido;  // as written in the last query
    QByteArray pedidoTicket;                                // the signed content of the last good login
    int pedidos() const { return http_.pedidos(); }

private:
    RespuestaPrueba Atiende(const PedidoHttp& p);
    RespuestaPrueba Login(const PedidoHttp& p);
    RespuestaPrueba Consulta(const PedidoHttp& p);
    RespuestaPrueba Falla(const QString& codigo, const QString& texto);

    struct Ticket {
        QString sign, cuit;
        QDateTime expira;
    };
    QString autoridad_;
    QHash<QString, Ticket> tickets_;         // by token
    QHash<QByteArray, QDateTime> sesiones_;  // certificate digest -> expiry of its ticket
    ServidorHttp http_;
};

// A port on 127.0.0.1 that nothing listens on.
quint16 PuertoCerrado();
// `cuerpo` in a SOAP envelope, as the services answer.
QByteArray Sobre(const QByteArray& cuerpo);

}  // namespace pruebas
