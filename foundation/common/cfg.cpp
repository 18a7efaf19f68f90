#include "foundation/common/cfg.h"

#include "foundation/common/manejaerror.h"
#include "foundation/common/utilidades.h"
#include "foundation/data/db_dll.h"
#include "foundation/data/oracle.h"
#include "platform/errores.h"
#include "platform/mensajes.h"
#include "platform/vbcompat.h"

#include <QRegularExpression>
#include <QtDebug>
#include <functional>
#include <vector>

using plataforma::ErrorApp;
using plataforma::ErrorRegistro;

QString gTablaCfg;

namespace {

QString TablaCfg() {
    const QString t = plataforma::TrimBlancos(gTablaCfg);
    return t.isEmpty() ? QStringLiteral("TA_CONFIGURACION") : gTablaCfg;
}

// The table's name goes into the statement as it is: only a name, optionally qualified, each
// part plain or in brackets; anything else is refused before it reaches the server.
QString TablaComprobada(const QString& tabla) {
    static const QRegularExpression nombre(QStringLiteral(
        R"(^\s*(?:[A-Za-z_#@][A-Za-z0-9_#@$]*|\[[^\]\r\n]+\])(?:\.(?:[A-Za-z_#@][A-Za-z0-9_#@$]*|\[[^\]\r\n]+\]))*\s*$)"));
    if (!nombre.match(tabla).hasMatch())
        throw ErrorApp(5, QStringLiteral("El nombre de tabla \"%1\" no es válido").arg(tabla), QStringLiteral("Cfg"));
    return tabla;
}

// `callado`: no box at all; what fails gives an empty text.
QString LeeCfg(DB_Dll& db, bool exigeAbierta, const QString& Clave, QString& ValorAux, const QString& rutina,
               bool callado = false) {
    if (exigeAbierta && !db.gOpenFlag) return {};
    QString resultado;
    QString sql;
    auto rs = std::make_shared<ado::Recordset>();
    bool hayFila = false;
    // Only Ignore goes on here: Retry leaves like any other answer, as it always did.
    const auto manejador = [&](const ErrorRegistro& e) {
        if (callado) return plataforma::vbAbort;
        return ManejaError(e, plataforma::kBotonesError, rutina) == plataforma::vbIgnore ? plataforma::vbIgnore
                                                                                         : plataforma::vbAbort;
    };
    const bool completo = plataforma::CorrePasos(
        {
            [&] {
                if (plataforma::TrimBlancos(gTablaCfg).isEmpty()) gTablaCfg = QStringLiteral("TA_CONFIGURACION");
            },
            [&] {
                const QString clave = plataforma::TrimBlancos(Clave);
                sql = QStringLiteral("SELECT VALOR, valoraux FROM ") + TablaComprobada(gTablaCfg) +
                      QStringLiteral(" with(nolock)  WHERE CLAVE = '") + CitaTexto(clave) + u'\'';
                if (plataforma::IgualCI(clave, QStringLiteral("[FECHA HASTA]")) ||
                    plataforma::IgualCI(clave, QStringLiteral("[FECHA DESDE]")))
                    sql = sql.toUpper();
            },
            [&] {
                if (!callado) {
                    db.AbrirRecordset(sql, *rs);
                    return;
                }
                // As AbrirRecordset opens it, without its trap, which shows a box.
                const QString s = db.SS_TSinonimos(sql);
                rs->Open(EsConexionOracle(db.gCnn().ConnectionString()) ? db.ORACLE_Dicc(s) : s, &db.gCnn(),
                         ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
            },
            [&] { hayFila = !rs->BOF(); },
            [&] {
                if (!hayFila) {
                    resultado = QStringLiteral(" ");
                    ValorAux.clear();
                } else {
                    resultado = gTarnel2Utilidades().ValorCampo(rs->Fields("Valor").Value()).toString();
                }
            },
            [&] {
                if (hayFila) ValorAux = gTarnel2Utilidades().ValorCampo(rs->Fields("ValorAux").Value()).toString();
            },
            [&] {
                db.CierraRecordset(rs);
                rs.reset();
            },
            [&] {
                if (plataforma::IgualCI(Clave, QStringLiteral("THEME")) && plataforma::TrimBlancos(resultado).isEmpty())
                    resultado = QStringLiteral("1");
            },
        },
        manejador);
    if (!completo) {
        db.CierraRecordset(rs);
        return {};
    }
    return resultado;
}

}  // namespace

QString Cfg(const QString& Clave, QString& ValorAux) {
    return LeeCfg(gDB(), true, Clave, ValorAux, QStringLiteral("Cfg"));
}

QString Cfg(const QString& Clave) {
    QString descartado;
    return Cfg(Clave, descartado);
}

QString CfgSinMensajes(const QString& Clave) {
    QString descartado;
    return LeeCfg(gDB(), true, Clave, descartado, QStringLiteral("Cfg"), true);
}

QString CfgQV(const QString& Clave, QString& ValorAux) {
    return LeeCfg(gDBAux(), false, Clave, ValorAux, QStringLiteral("CfgQV"));
}

QString CfgQV(const QString& Clave) {
    QString descartado;
    return CfgQV(Clave, descartado);
}

void GrabaCfgQV(const QString& Clave, const QVariant& Valor, const QString& ValorAux, bool PoliticaNegocio,
                const QString& Grupo, bool RecortaValor) {
    Q_UNUSED(RecortaValor);  // the value has always been trimmed either way
    DB_Dll& db = gDBAux();
    const Tarnel2Utilidades& u = gTarnel2Utilidades();
    const QString clave = plataforma::TrimBlancos(Clave).toUpper();
    // The key is stored upper-case: looking it up so finds the row whatever the caller's case
    // or blanks, instead of adding a second one.
    auto rs = std::make_shared<ado::Recordset>();
    try {
        QString sql = QStringLiteral("SELECT * FROM ") + TablaComprobada(TablaCfg()) +
                      QStringLiteral(" with(nolock)  WHERE UPPER(CLAVE) = '") + CitaTexto(clave) + u'\'';
        db.AbrirRecordset(sql, *rs, &db.gCnn(), ado::adOpenDynamic, ado::adLockOptimistic);
        if (rs->BOF())
            rs->AddNew();
        else
            rs->MoveFirst();
        try {
            // Every field is set before the one write, so a failure leaves the row as it was.
            rs->Fields("Grupo") = u.ValorCampo(Grupo);
            rs->Fields("CLAVE") = clave;
            rs->Fields("VALOR") = plataforma::TrimBlancos(u.ValorCampo(Valor).toString());
            rs->Fields("PoliticaNegocio") = PoliticaNegocio;
            if (!ValorAux.isEmpty()) rs->Fields("ValorAux") = plataforma::TrimBlancos(ValorAux);
            rs->Update();
        } catch (const ErrorApp&) {
            plataforma::SinError([&] { rs->CancelUpdate(); });
            throw;
        }
    } catch (const ErrorApp& e) {
        qWarning().noquote() << "GrabaCfgQV" << Clave << e.numero() << e.registro().descripcion;
    }
    db.CierraRecordset(rs);
}
