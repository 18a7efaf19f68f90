#include "certificate/wsfe/firma_cms.h"

#include "certificate/wsfe/firma/api_firma.h"
#include "platform/rutas.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include <memory>

namespace wsfe {

namespace {

QStringList gLugares;  // test override
// Stays loaded for the program's life: the signing API points into it. Deleting the QLibrary at
// exit does not unload it.
std::unique_ptr<QLibrary> gModulo;

// Where the module is looked for: beside the executable (installed), then where the build put
// it. Whole paths only: never the current folder or the loader's search path.
QStringList LugaresModulo() {
    if (!gLugares.isEmpty()) return gLugares;
    QStringList l;
    if (QCoreApplication::instance())
        l << QCoreApplication::applicationDirPath() + u'/' + QLatin1String(kArchivoModuloFirma);
#ifdef RUTA_MODULO_FIRMA
    l << QStringLiteral(RUTA_MODULO_FIRMA);
#endif
    return l;
}

// Loaded once, on the first certificate test, and kept while the program runs.
const ApiFirma* Api(QString& error) {
    static const ApiFirma* api = nullptr;
    if (api) return api;
    QStringList fallas;
    for (const QString& ruta : LugaresModulo()) {
        if (!QFileInfo(ruta).isFile()) continue;
        // Code that someone else could have put or changed there is not loaded.
        const QString real = plataforma::RutaDeConfianza(ruta);
        if (real.isEmpty()) {
            fallas << QStringLiteral("%1: otros usuarios pueden modificarlo").arg(ruta);
            continue;
        }
        auto biblioteca = std::make_unique<QLibrary>(real);
        using Entrada = const ApiFirma* (*)();
        const auto entrada = reinterpret_cast<Entrada>(biblioteca->resolve(kSimboloApiFirma));
        const ApiFirma* a = entrada ? entrada() : nullptr;
        if (a && a->version == kVersionApiFirma) {
            gModulo = std::move(biblioteca);
            api = a;
            return api;
        }
        fallas << (entrada ? QStringLiteral("%1: versión distinta").arg(ruta) : biblioteca->errorString());
        biblioteca->unload();
    }
    error = QStringLiteral("No se pudo cargar el módulo de firma %1%2")
                .arg(QLatin1String(kArchivoModuloFirma),
                     fallas.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + fallas.join(QStringLiteral("; ")));
    return nullptr;
}

}  // namespace

void FijaLugaresModuloFirma(const QStringList& lugares) { gLugares = lugares; }

struct Credencial::Datos {
    const ApiFirma* api = nullptr;
    void* objeto = nullptr;
};

Credencial::Credencial() : d_(std::make_unique<Datos>()) {}

Credencial::~Credencial() {
    if (d_->objeto) d_->api->libera(d_->objeto);
}

bool Credencial::Carga(const QString& rutaCrt, const QString& rutaKey, QString* errorOpcional) {
    QString sinUso;
    QString& error = errorOpcional ? *errorOpcional : sinUso;
    if (!d_->objeto) {
        d_->api = Api(error);
        if (!d_->api) return false;
        d_->objeto = d_->api->crea();
    }
    return d_->api->carga(d_->objeto, rutaCrt, rutaKey, error);
}

QByteArray Credencial::Huella() const { return d_->objeto ? d_->api->huella(d_->objeto) : QByteArray(); }

QByteArray Credencial::Firma(const QByteArray& contenido, QString* errorOpcional) const {
    QString sinUso;
    QString& error = errorOpcional ? *errorOpcional : sinUso;
    if (!d_->objeto) {
        error = QStringLiteral("No se pudo firmar el pedido de acceso: no hay certificado cargado.");
        return {};
    }
    return d_->api->firma(d_->objeto, contenido, error);
}

}  // namespace wsfe
