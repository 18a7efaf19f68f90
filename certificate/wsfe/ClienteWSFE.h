#pragma once
// Electronic-invoice client: login to the authentication service (WSAA) with a certificate
// and its key, then queries to the electronic-invoice service (WSFE).
#include "certificate/wsfe/soap.h"

#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// What the assistant relies on; tests of the window replace it with a recording client.
class ClienteWSFE {
public:
    virtual ~ClienteWSFE() = default;
    virtual void setCuit(double cuit) = 0;
    virtual void setUrlWSFE(const QString& url) = 0;
    // Logs in to the WSAA at `urlWSAA` for the service "wsfe". False with UltimoError set on failure.
    virtual bool Autenticar(const QString& rutaCrt, const QString& rutaKey, const QString& urlWSAA) = 0;
    // Last authorised voucher of a point of sale and type; `ok` only when WSFE answered without errors.
    virtual void UltimoComprobanteAutorizado(int32_t ptoVta, int32_t cbteTipo, double& cbteNro, bool& ok) = 0;
    virtual QString UltimoError() const = 0;
};

using FabricaClienteWSFE = std::function<std::unique_ptr<ClienteWSFE>()>;

// The client that talks to the services over HTTP(S).
class ClienteWSFEServicios : public ClienteWSFE {
public:
    ClienteWSFEServicios();
    ~ClienteWSFEServicios() override;

    void setCuit(double cuit) override { cuit_ = cuit; }
    void setUrlWSFE(const QString& url) override { urlWSFE_ = url; }
    bool Autenticar(const QString& rutaCrt, const QString& rutaKey, const QString& urlWSAA) override;
    void UltimoComprobanteAutorizado(int32_t ptoVta, int32_t cbteTipo, double& cbteNro, bool& ok) override;
    QString UltimoError() const override { return error_; }

    // Time limit of each call (milliseconds).
    void setLimiteMs(int ms) { http_.limiteMs = ms; }
    // Authorities trusted for TLS besides the system's (a test authority); never a way around
    // the verification.
    void setAutoridadesTls(const QList<QSslCertificate>& ac) { http_.autoridades = ac; }

private:
    double cuit_ = 0;
    QString urlWSFE_;
    QString error_;
    QString token_, sign_;
    QDateTime expira_;
    wsfe::OpcionesHttp http_;
};

// The real client.
std::unique_ptr<ClienteWSFE> CreaClienteWSFE();

namespace wsfe {
// Folder of the kept login tickets: the per-user data folder + "tickets".
QString CarpetaTickets();
}  // namespace wsfe
