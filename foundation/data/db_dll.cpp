/*
 * Wraps an ADO-style connection for the host program. It builds and opens SQL Server, Oracle or
 * Access connection strings, asking the user through frmAcceso, a file dialog or an input box when
 * needed. It opens recordsets and runs statements, with reconnection and error dialogs, and offers
 * lookups (existence checks, single values, MAX/MIN) that build SELECT text from a table, a field,
 * a value and an old VarType code. Statements pass through SS_TSinonimos, which renames some
 * tables to SS_ synonyms for non-administrators, and through ORACLE_Dicc when the connection
 * string names Oracle. Four lazily created instances hold separate connections, and several paths
 * read the principal gDB's provider and credentials.
 */
#include "foundation/data/db_dll.h"

#include "foundation/common/dialogo.h"
#include "foundation/common/manejaerror.h"
#include "foundation/common/utilidades.h"
#include "foundation/data/ado/cadena.h"
#include "foundation/data/frmacceso.h"
#include "foundation/data/oracle.h"
#include "platform/mensajes.h"
#include "platform/rutas.h"
#include "platform/vbcompat.h"

#include <QComboBox>
#include <QLineEdit>
#include <cmath>

using plataforma::ContieneCI;
using plataforma::CorrePasos;
using plataforma::ErrorApp;
using plataforma::ErrorRegistro;
using plataforma::IgualCI;
using plataforma::TrimBlancos;

namespace {

// Error number and text raised when a value given as a type code cannot be read as a number.
constexpr int kErrTipos = 13;
const QString kTextoTipos = QStringLiteral("No coinciden los tipos");
// Provider written into Oracle connection strings, and chosen when the dialog's platform combo is
// past its first entry.
const QString kProveedorOracle = QStringLiteral("OraOLEDB.Oracle.1");
const QString kAvisoOperador = QStringLiteral("Aviso al Operador");
// The old VarType codes the callers give as the type of a looked-up value.
constexpr double kTipoLargo = 3, kTipoSimple = 4, kTipoDoble = 5, kTipoFecha = 7, kTipoTexto = 8;
// Command timeout, in seconds, while a lost connection is opened again.
constexpr int kEsperaReconexion = 5;
// Rounds of reconnection without asking the user before a lost link is shown.
constexpr int kRondasSinPreguntar = 3;

// True for the numeric QVariant types only; Bool, text and dates do not count as numbers here.
bool EsNumero(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong: return true;
    default: return false;
    }
}

// A variant compared with a number: numbers as they are, numeric text converted; Null gives
// nothing (no case matches); missing or other text is a type mismatch.
std::optional<double> ComoNumero(const QVariant& v) {
    // A valid null variant gives nullopt, so tests like `tipo == kTipoTexto` are false for it. An
    // invalid (empty) variant is neither number, bool nor text, so it ends in the type-mismatch
    // throw.
    if (v.isValid() && v.isNull()) return std::nullopt;
    if (EsNumero(v)) return v.toDouble();
    // Booleans follow the old convention: true is -1 and false is 0.
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? -1.0 : 0.0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        // Text is trimmed before parsing, so " 8 " reads as 8; text that does not parse falls
        // through to the mismatch error.
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok) return d;
    }
    throw ErrorApp(kErrTipos, kTextoTipos, QStringLiteral("DB_Dll"));
}

// Val of a field value: numbers stay numbers, text is read as Val reads it.
double ValDe(const QVariant& v) { return EsNumero(v) ? v.toDouble() : plataforma::vbVal(v.toString()); }

// True when q's number equals one of the codes. Empty and null variants match nothing, and
// non-numeric text throws through ComoNumero.
bool EnLista(const QVariant& q, std::initializer_list<int> codigos) {
    if (!q.isValid()) return false;  // Empty matches no code
    const std::optional<double> n = ComoNumero(q);
    if (!n) return false;
    for (int c : codigos)
        if (*n == c) return true;
    return false;
}

// Walks a schema listing for a row whose `columna` equals `nombre` (blanks and case aside).
bool HayNombre(ado::Recordset& rs, const QString& columna, const QString& nombre) {
    // An empty listing (BOF and EOF together) finds nothing without reading Fields; otherwise the
    // cursor is left on the match or at EOF.
    if (rs.BOF() && rs.EOF_()) return false;
    const QString buscado = TrimBlancos(nombre);
    for (; !rs.EOF_(); rs.MoveNext())
        if (IgualCI(TrimBlancos(rs.Fields(columna).Value().toString()), buscado)) return true;
    return false;
}

// Truthiness for settings that may arrive as text: "true" or "verdadero" in any case, or a nonzero
// number. Other text, empty and null are false; non-text variants use QVariant::toBool.
bool VerdaderoVb(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (IgualCI(t, QStringLiteral("true")) || IgualCI(t, QStringLiteral("verdadero"))) return true;
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok && d != 0;
    }
    return v.toBool();
}

// Removes every "@Admin_" prefix in any case, so "@Admin_TA" becomes "TA".
void QuitaAdmin(QString& s) {
    // Most statements hold none: the replacing pass is skipped after a cheap search.
    if (ContieneCI(s, QStringLiteral("@Admin_"))) s.replace(QStringLiteral("@Admin_"), QString(), Qt::CaseInsensitive);
}

// Module names set by FijaModulosHost and read by SS_TSinonimos. Entries 0-1 and 2-3 are compared
// with the running executable.
QStringList& ModulosHost() {
    static QStringList m;
    return m;
}

}  // namespace

// Prints a number for SQL text without exponent or locale separators. Whole values under 1e15
// print as integers (3.0 -> "3"). Others get ten decimals with trailing zeros trimmed: 2.5 ->
// "2.5000000000" -> "2.5".
QString NumeroSQL(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(static_cast<qlonglong>(v));
    QString t = QString::number(v, 'f', 10);
    while (t.endsWith(u'0')) t.chop(1);
    if (t.endsWith(u'.')) t.chop(1);
    return t;
}

// Doubles each apostrophe so the text can sit inside a quoted SQL literal (O'Hara -> O''Hara);
// callers add the surrounding quotes.
QString CitaTexto(const QString& s) {
    QString r = s;
    return r.replace(u'\'', QStringLiteral("''"));
}

// ---------------------------------------------------------------- members

DB_Dll::DB_Dll() = default;
DB_Dll::~DB_Dll() = default;

// Created on first use and reused, so OpenLocalADODB keeps one file dialog per instance.
Tarnel2Dialogo& DB_Dll::CmdDlg() {
    if (!dlg_) dlg_ = std::make_unique<Tarnel2Dialogo>();
    return *dlg_;
}

// Creates a Connection object on first use. setGCnn may replace it with a shared one, so several
// instances can use one link.
ado::Connection& DB_Dll::gCnn() {
    if (!cnn_) cnn_ = std::make_shared<ado::Connection>();
    return *cnn_;
}

void DB_Dll::setGCnn(std::shared_ptr<ado::Connection> conexion) { cnn_ = std::move(conexion); }

// Created on first use; it supplies word counting, money parsing and field-value conversion to the
// methods below.
Tarnel2Utilidades& DB_Dll::Utilidades() {
    if (!util_) util_ = std::make_unique<Tarnel2Utilidades>();
    return *util_;
}

// Replaces the whole list of host module names used by the synonym pass.
void DB_Dll::FijaModulosHost(const QStringList& modulos) { ModulosHost() = modulos; }

// ---------------------------------------------------------------- connection

void DB_Dll::ConstruyeCadena() {
    // Values that would break the string (";", quotes, edge blanks) are quoted; others stay as typed.
    const auto c = [](const QString& v) { return ado::CitaValor(v); };
    // A "#" in the server name marks an Oracle target (Dialogo appends one when Oracle is chosen).
    // That form takes gDBName as the Data Source and leaves out gServidor and gExtended.
    if (gServidor.contains(u'#')) {
        gConnString = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=") + c(gDBName) +
                      QStringLiteral(";User Id=") + c(gUsuario) + QStringLiteral(";Password=") + c(gUserPassWord) +
                      u';';
    } else {
        // Otherwise a SQL Server string is built with the principal gDB's provider. gExtended is
        // appended as it stands, so it must already be in key=value; form.
        gConnString = QStringLiteral("PROVIDER=") + gDB().pSQLOLEDB() + QStringLiteral(";Server=") + c(gServidor) +
                      QStringLiteral(";Database =") + c(gDBName) + QStringLiteral(";UId=") + c(gUsuario) +
                      QStringLiteral(";Pwd=") + c(gUserPassWord) + u';' + gExtended;
    }
}

// Shows the access form filled with the current values. On accept it copies them back, sets
// gProveedor and returns true; on cancel gOpenFlag is cleared and false is returned.
bool DB_Dll::Dialogo() {
    frmAcceso f;
    f.TxtDbName->setText(gDBName);
    f.TxtServidor->setText(gServidor);
    f.TxtUserId->setText(gUsuario);
    f.TxtUserPassword->setText(gUserPassWord);
    // The platform combo always starts at its first entry, whatever provider was chosen before.
    f.CboPlataformaDB->setCurrentIndex(0);
    f.exec();
    if (f.Aceptar) {
        gOpenFlag = true;
        gDBName = f.TxtDbName->text();
        gServidor = f.TxtServidor->text();
        gUsuario = f.TxtUserId->text();
        gUserPassWord = f.TxtUserPassword->text();
        // Any entry past the first means Oracle; the "#" added to the server sends ConstruyeCadena
        // to the Oracle form.
        if (f.CboPlataformaDB->currentIndex() > 0) {
            gProveedor = kProveedorOracle;
            if (!gServidor.contains(u'#')) gServidor += u'#';
        } else {
            gProveedor = gDB().pSQLOLEDB();
        }
    } else {
        gOpenFlag = false;
    }
    return gOpenFlag;
}

// Opens gCnn as a server connection through steps 7 to 10: cursor location, Open, the choice to
// skip validation, then the administrator check. A failure either retries through the dialog,
// retries once after closing an already open connection, or ends with gOpenFlag false.
void DB_Dll::OpenServerADODB(bool PideParametrosSQL, int32_t lCursor, const QString& ConnString, bool ValidaAdmin,
                             bool MuestraError) {
    // Set true at the start; only the failure paths and a cancelled dialog clear it.
    gOpenFlag = true;
    bool reintentoAbierta = false;
    if (gProveedor.isEmpty()) gProveedor = QStringLiteral("SQLOLEDB");
    // A blank ConnString builds one from the fields; otherwise it is used as given.
    if (TrimBlancos(ConnString).isEmpty())
        ConstruyeCadena();
    else
        gConnString = ConnString;
    // Asking for parameters rebuilds the string from the dialog, so a given ConnString is
    // discarded.
    if (PideParametrosSQL) {
        if (!Dialogo()) return;
        ConstruyeCadena();
    }
    // Each successful step advances by one. A `continue` from the handler repeats the failed step,
    // so a retry after the dialog runs Open again with the new string.
    int paso = 7;
    while (paso <= 10) {
        try {
            switch (paso) {
            case 7: gCnn().setCursorLocation(lCursor); break;
            case 8: gCnn().Open(gConnString, QString(), QString(), -1); break;
            case 9:
                // Without validation every user counts as administrator, and ValidaAdministrador
                // is not reached.
                if (!ValidaAdmin) {
                    gEsAdmin = true;
                    return;
                }
                break;
            default: ValidaAdministrador(MuestraError); return;
            }
            ++paso;
        } catch (const ErrorApp& e) {
            // Errors while closing are swallowed. The flag allows this retry once per call, so a
            // second "already open" error ends the attempt.
            const auto cierraYRepite = [&] {
                reintentoAbierta = true;
                plataforma::SinError([&] { gCnn().Close(); });
            };
            // Silent mode shows no dialogs: only the one close-and-retry is tried, and any other
            // error ends with gOpenFlag false.
            if (!MuestraError) {
                if (e.numero() == ado::kErrNoPermitidoAbierto && !reintentoAbierta) {
                    cierraYRepite();
                    continue;
                }
                gOpenFlag = false;
                return;
            }
            // The first provider error's SQL state, number, description and native code are shown.
            // Yes reopens the dialog and retries with the rebuilt string; No, or a cancelled
            // dialog, ends with gOpenFlag false.
            if (gCnn().Errors().Count() > 0) {
                const ado::Error& p = gCnn().Errors().Item(0);
                const QString texto = QStringLiteral(" Estado de Sql: ") + p.SQLState + u'\r' +
                                      QStringLiteral("Numero de Error: ") + QString::number(p.Number) + u'\r' +
                                      QStringLiteral("Descripcion: ") + p.Description + u'\r' +
                                      QStringLiteral("Codigo Nativo: ") + QString::number(p.NativeError) + u'\r' +
                                      QStringLiteral(" - Desea Intentarlo Nuevamente??? ");
                const int r = plataforma::MsgBox(texto, plataforma::vbYesNo + plataforma::vbCritical,
                                                 QStringLiteral(" Error de Conexion a Base de Datos"));
                if (r == plataforma::vbYes) {
                    gCnn().Errors().Clear();
                    if (!Dialogo()) return;
                    ConstruyeCadena();
                    continue;
                }
                gOpenFlag = false;
                return;
            }
            // Without provider errors, the same single close-and-retry applies before the plain
            // message box.
            if (e.numero() == ado::kErrNoPermitidoAbierto && !reintentoAbierta) {
                cierraYRepite();
                continue;
            }
            plataforma::MsgBox(e.registro().descripcion, plataforma::vbOKOnly, QString());
            gOpenFlag = false;
            return;
        }
    }
}

// Sets gEsAdmin from the Administrador column of TA_USUARIOS for gUsuario. A blank database name
// or a missing table returns early and leaves gEsAdmin as it was.
void DB_Dll::ValidaAdministrador(bool MuestraError) {
    if (TrimBlancos(gDBName).isEmpty()) return;
    gCnn().setDefaultDatabase(gDBName);
    // The table is looked up through the principal gDB's connection, which need not be this
    // instance's.
    if (!gDB().ExisteTablaDB(QStringLiteral("TA_USUARIOS"))) return;
    // In silent mode a user is administrator whenever the table exists, without reading the row.
    if (!MuestraError) {
        gEsAdmin = true;
        return;
    }
    // Type code 8 quotes the name as text, and UsaTrim compares trimmed values. IgnoraError turns
    // a failed lookup into an empty string, which does not count as administrator.
    const QVariant v = DatosTabla(QStringLiteral("ta_usuarios"), gUsuario, QStringLiteral("Administrador"),
                                  QStringLiteral("nombre"), 8, QString(), true, false);
    // A bit column reads as a Boolean: true counts as 1.
    const QString t = TrimBlancos(v.toString());
    // "1", "True" or "verdadero" give administrator. "0", "" and "False" do not, since vbVal of
    // them is 0.
    gEsAdmin =
        plataforma::vbVal(t) == 1 || IgualCI(t, QStringLiteral("true")) || IgualCI(t, QStringLiteral("verdadero"));
}

// Opens an Access database file. It asks for the file when gDBName is blank or the file cannot be
// found or opened, and adds a Jet database password clause when the password is refused.
void DB_Dll::OpenLocalADODB(const QString& ConnString, const QString& CadenaID, const QString& CadenaPWD) {
    const auto c = [](const QString& v) { return ado::CitaValor(v); };
    // False when the user cancelled the file dialog.
    const auto eligeArchivo = [&] {
        Tarnel2Dialogo& d = CmdDlg();
        d.TituloDialogo = QStringLiteral("Buscar Base de Datos");
        d.FiltroDialogo = QStringLiteral("Base de Datos de Microsoft Access |*.MDB");
        d.MuestraAbrir();
        gDBName = d.NombreArchivo;
        // A nonzero ResultadoDialogo means cancelled; gDBName takes the dialog's file name either
        // way.
        return !d.ResultadoDialogo;
    };
    // Password clause appended to the string once a password is known; it survives later rounds of
    // the loop.
    QString clausula;
    bool guardadaProbada = false;
    for (;;) {
        if (TrimBlancos(gDBName).isEmpty() && !eligeArchivo()) return;
        // A given ConnString is used whole and the fields are ignored, but the clause is still
        // appended to it.
        QString cadena = !ConnString.isEmpty()
                             ? ConnString
                             : QStringLiteral("PROVIDER=") + gProveedor + QStringLiteral(";Data Source =") +
                                   c(gDBName) + u';' + CadenaID + u'=' + c(gUsuario) + u';' + CadenaPWD + u'=' +
                                   c(gUserPassWord) + u';' + gExtended;
        cadena += clausula;
        try {
            gCnn().Open(cadena, QString(), QString(), -1);
            // Only a string that opened is stored in gConnString.
            gConnString = cadena;
            return;
        } catch (const ErrorApp& e) {
            if (gCnn().Errors().Count() > 0) {
                const QString estado = gCnn().Errors().Item(0).SQLState;
                // File not found, unopenable or bad path: ask for another file and retry;
                // cancelling ends without a message.
                if (estado == ado::kJetArchivoNoEncontrado || estado == ado::kJetNoSePuedeAbrir ||
                    estado == ado::kJetRutaNoValida) {
                    if (!eligeArchivo()) return;
                    continue;
                }
                if (estado == ado::kJetClaveNoValida) {
                    if (VerdaderoVb(gIgnoraPassWord)) {
                        // The stored password is tried once; refused again, it is reported.
                        if (!guardadaProbada) {
                            guardadaProbada = true;
                            clausula = QStringLiteral("Jet OLEDB:Database Password=") + c(gUserPassWord) + u';';
                            continue;
                        }
                    } else {
                        // Without the stored-password setting, the user is asked each time the
                        // password is refused; cancelling the box ends silently.
                        const std::optional<QString> clave = plataforma::InputBox(
                            QStringLiteral("ingrese el password:"), QStringLiteral("Password Access"), QString(), true);
                        if (!clave) return;
                        clausula = QStringLiteral(" Jet OLEDB:Database Password=") + c(*clave) + u';';
                        continue;
                    }
                }
            }
            // Any other failure, including a second refusal of the stored password, shows the
            // error number and description and ends.
            plataforma::MsgBox(QString::number(e.numero()) + u' ' + e.registro().descripcion, plataforma::vbCritical,
                               QString());
            return;
        }
    }
}

// ---------------------------------------------------------------- statements and recordsets

void DB_Dll::ReintentaConectar() {
    // Reopens this instance's connection with its own string, passing the principal gDB's user and
    // password.
    DB_Dll& principal = gDB();
    // Copied before the steps run, so they stay fixed while the connection is closed and reopened.
    const QString usuario = principal.gUsuario, clave = principal.gUserPassWord;
    CorrePasos(
        5,
        [&](int paso) {
            switch (paso) {
            // gOpenFlag is false from here and turns true only after step 4 has opened, so callers
            // read it to learn whether the reconnection worked.
            case 1: gOpenFlag = false; break;
            case 2: gCnn().setCommandTimeout(kEsperaReconexion); break;
            case 3: gCnn().Close(); break;
            // The string's own user and password win over these (each instance as itself).
            case 4: gCnn().Open(gCnn().ConnectionString(), usuario, clave, -1); break;
            default: gOpenFlag = true; break;
            }
            return true;
        },
        [&](const ErrorRegistro& e) {
            // Closing an already closed connection is ignored. Other failures leave gOpenFlag
            // false; kErrFallo returns 0 without a dialog, and the rest go to the error dialog.
            if (e.numero == plataforma::kErrObjetoCerrado) return plataforma::vbIgnore;
            gOpenFlag = false;
            if (e.numero == plataforma::kErrFallo) return 0;
            return int(TratamientoErrores(e, plataforma::kBotonesError, QStringLiteral("AbrirRecordset")));
        });
}

// Opens Lrcs from SentenciaSQL after closing it. Synonyms are applied, and the Oracle dictionary
// too when asked and the connection is Oracle. A lost link reconnects up to twice per round, for
// up to three rounds, before the error is shown.
void DB_Dll::AbrirRecordset(QString& SentenciaSQL, ado::Recordset& Lrcs, ado::Connection* Conexionactiva,
                            int32_t CursorType, int32_t LockType, int32_t Options, bool ConvOracle) {
    bool traduce = false;
    // A step that keeps failing with a lost link although each reconnection works would loop:
    // after three rounds without the user, the error is shown.
    int rondas = 0;
    CorrePasos(
        4,
        [&](int paso) {
            switch (paso) {
            case 1: CierraRecordset(&Lrcs); break;
            // The synonym pass writes back into the caller's string, so the caller sees the
            // renamed statement.
            case 2: SentenciaSQL = SS_TSinonimos(SentenciaSQL); break;
            // Translation is decided from gCnn's string even when another connection is passed;
            // ORACLE_Dicc also checks gConnString itself.
            case 3: traduce = ConvOracle && EsConexionOracle(gCnn().ConnectionString()); break;
            default: {
                const QString fuente = traduce ? ORACLE_Dicc(SentenciaSQL) : SentenciaSQL;
                // A null Conexionactiva falls back to this instance's gCnn.
                Lrcs.Open(fuente, Conexionactiva ? Conexionactiva : &gCnn(), CursorType, LockType, Options);
                break;
            }
            }
            return true;
        },
        [&](const ErrorRegistro& e) {
            // Only kErrFallo or kErrConexionNoValida with provider errors present count as a lost
            // link and reconnect; when either reconnection works the step is retried.
            const bool enlacePerdido = e.numero == plataforma::kErrFallo || e.numero == ado::kErrConexionNoValida;
            if (enlacePerdido && gCnn().Errors().Count() >= 1 && rondas < kRondasSinPreguntar) {
                ++rondas;
                ReintentaConectar();
                if (gOpenFlag) return plataforma::vbRetry;
                ReintentaConectar();
                if (gOpenFlag) return plataforma::vbRetry;
            }
            const int r = TratamientoErrores(e, plataforma::kBotonesError, QStringLiteral("AbrirRecordset"));
            // When the user chooses Retry, the count of silent rounds starts again.
            if (r == plataforma::vbRetry) rondas = 0;
            return r;
        });
}

// Shared by the three EjecutaConsulta entry points. It cleans the statement and runs it on this
// instance's connection, or piece by piece for Oracle. It hands back the recordset when asked and
// clears a lone truncation warning from dueno's list. ErrorApp never reaches the caller; some are
// shown.
void DB_Dll::Ejecuta(QString& SentenciaSQL, int32_t& RecordsAffected, ado::RecordsetPtr* Lrcs, DB_Dll& dueno) {
    try {
        // Statements holding both DROP and CREATE: an @ADMIN_ marker strips the prefix and skips
        // synonyms, and without it synonyms apply unless DELETE also appears. Every other
        // statement only loses its @Admin_ prefixes.
        if (ContieneCI(SentenciaSQL, QStringLiteral("DROP")) && ContieneCI(SentenciaSQL, QStringLiteral("CREATE"))) {
            const bool admin = ContieneCI(SentenciaSQL, QStringLiteral("@ADMIN_"));
            if (admin)
                QuitaAdmin(SentenciaSQL);
            else if (!ContieneCI(SentenciaSQL, QStringLiteral("DELETE")))
                SentenciaSQL = SS_TSinonimos(SentenciaSQL);
        } else {
            QuitaAdmin(SentenciaSQL);
        }
        if (EsConexionOracle(gCnn().ConnectionString())) {
            EjecutaScriptOracle(SentenciaSQL, RecordsAffected);
        } else {
            ado::RecordsetPtr rs = gCnn().Execute(SentenciaSQL, &RecordsAffected, -1);
            // The recordset is passed back only when the caller's pointer already holds one; an
            // empty RecordsetPtr stays empty.
            if (Lrcs && *Lrcs) *Lrcs = rs;
        }
        // The warnings read here are those of dueno's connection (gDB or gDBR), which may differ
        // from the one just used.
        ado::Errors& errores = dueno.gCnn().Errors();
        // One or two errors, no TRANS in the statement, and the first with the native truncation
        // code: the warning list is emptied.
        if (errores.Count() >= 1 && errores.Count() <= 2 && !ContieneCI(SentenciaSQL, QStringLiteral("TRANS")) &&
            errores.Item(0).NativeError == ado::kNativoTruncado)
            errores.Clear();
    } catch (const ErrorApp& e) {
        // A truncation (8152) aborted the statement: it is reported like any other failure,
        // not cleared, so the caller and the operator learn that nothing was written.
        const int32_t n = e.numero();
        // These error numbers are never shown, and nothing is shown for statements mentioning
        // TRANS.
        const bool callado = n == plataforma::kErrFallo || n == plataforma::kErrComando ||
                             n == plataforma::kErrNoTabla || n == plataforma::kErrIntegridad;
        if (!callado && !ContieneCI(SentenciaSQL, QStringLiteral("TRANS")))
            plataforma::MsgBox(e.registro().descripcion, plataforma::vbCritical,
                               QStringLiteral("Aviso al operador!!!"));
    }
}

void DB_Dll::EjecutaConsultaSQL(QString& SentenciaSQL, int32_t& RecordsAffected, ado::RecordsetPtr& Lrcs) {
    // Runs on this instance's connection, but clears warnings on gDB's.
    Ejecuta(SentenciaSQL, RecordsAffected, &Lrcs, gDB());
}

void DB_Dll::EjecutaConsultaSQL(QString& SentenciaSQL, int32_t& RecordsAffected) {
    Ejecuta(SentenciaSQL, RecordsAffected, nullptr, gDB());
}

void DB_Dll::EjecutaConsultaRSQL(QString& SentenciaSQL, int32_t& RecordsAffected, ado::RecordsetPtr& Lrcs) {
    // Same as above, but warnings are read from gDBR's connection.
    Ejecuta(SentenciaSQL, RecordsAffected, &Lrcs, gDBR());
}

// ---------------------------------------------------------------- Oracle

QString DB_Dll::ORACLE_Dicc(const QString& SQL) {
    // Returns SQL unchanged unless gConnString names Oracle. Text of fewer than two words is taken
    // as a function name, and only LEN (any case) maps, to LENGTH; longer text goes to
    // ReescribeOracle.
    if (!EsConexionOracle(gConnString)) return SQL;
    if (Utilidades().CuentaPalabras(SQL) < 2)
        return SQL.compare(QStringLiteral("LEN"), Qt::CaseInsensitive) == 0 ? QStringLiteral("LENGTH") : SQL;
    return ReescribeOracle(SQL);
}

// Forwards to the free function of the same name.
QString DB_Dll::AnulaSentenciaNoOracle(QString& sentencia) { return ::AnulaSentenciaNoOracle(sentencia); }

// Runs a script through the free EjecutaScriptOracle with a Destino that translates each piece
// with ORACLE_Dicc and executes it on gCnn. Transactions also use gCnn.
QString DB_Dll::EjecutaScriptOracle(QString& script, int32_t& RecordsAffected) {
    class Destino : public DestinoScript {
    public:
        explicit Destino(DB_Dll& db) : db_(db) {}
        QString Traduce(const QString& pieza) override { return db_.ORACLE_Dicc(pieza); }
        int32_t Ejecuta(const QString& pieza) override {
            int32_t n = 0;
            db_.gCnn().Execute(pieza, &n, -1);
            // Negative counts are returned as 0.
            return n > 0 ? n : 0;
        }
        void IniciaTransaccion() override { db_.gCnn().BeginTrans(); }
        void ConfirmaTransaccion() override { db_.gCnn().CommitTrans(); }
        void DeshaceTransaccion() override { db_.gCnn().RollbackTrans(); }
        void LimpiaAvisoSinResultado() override {
            ado::Errors& e = db_.gCnn().Errors();
            // Clears the list only when its single entry is the no-result warning, so other errors
            // stay for the caller.
            if (e.Count() == 1 && e.Item(0).Number == kAvisoSinResultado) e.Clear();
        }

    private:
        DB_Dll& db_;
    } destino(*this);
    return ::EjecutaScriptOracle(script, RecordsAffected, destino);
}

// Formats a value as SQL text by type marker. "@" parses money text into a plain number, "'"
// quotes it with doubled apostrophes, and anything else inserts it as it is. For example, "O'Hara"
// with "'" gives 'O''Hara'.
QVariant DB_Dll::SQLValue(QVariant Valor, const QString& Tipo) {
    // Only a valid null counts as null: it gives "0" for money and NULL otherwise. An empty
    // (invalid) variant gives '' when quoted, else an empty string.
    const bool nulo = Valor.isValid() && Valor.isNull();
    QString prefijo, sufijo;
    if (Tipo == QLatin1String("@")) {
        // TextoAMoneda reads the money text; NumeroSQL prints it without locale separators.
        if (!nulo) Valor = NumeroSQL(Utilidades().TextoAMoneda(Valor.toString()));
    } else if (Tipo == QLatin1String("'")) {
        prefijo = sufijo = QStringLiteral("'");
    }
    if (nulo) return Tipo == QLatin1String("@") ? QStringLiteral("0") : QStringLiteral("NULL");
    QString texto = Valor.toString();
    if (Tipo == QLatin1String("'")) texto = CitaTexto(texto);
    return prefijo + texto + sufijo;
}

// ---------------------------------------------------------------- error handler

void DB_Dll::setArchivoErrores(const QVariant& valor) {
    // Numbers are stored as their printed text (5 -> "5"), so a numeric setting still names a
    // file.
    gLogErr = EsNumero(valor) ? NumeroSQL(valor.toDouble()) : valor.toString();
}

int16_t DB_Dll::TratamientoErrores(const ErrorRegistro& CodErr, std::optional<int> Botones,
                                   std::optional<QString> Rutina) {
    try {
        // A blank gLogErr logs to QVERR.LOG in the program folder.
        const QString ruta =
            gLogErr.isEmpty() ? plataforma::Ruta(plataforma::CarpetaPrograma(), QStringLiteral("QVERR.LOG")) : gLogErr;
        return int16_t(MostrarYRegistrar(CodErr, Botones.value_or(plataforma::kBotonesError), Rutina, ruta, false));
    } catch (...) {
        return 0;
    }
}

// ---------------------------------------------------------------- value classes

bool DB_Dll::adodate(const QVariant& Qtype) {
    // These class tests go through EnLista: empty and null give false, and non-numeric text throws
    // the type-mismatch error.
    return EnLista(Qtype,
                   {ado::adDate, ado::adDBDate, ado::adDBFileTime, ado::adDBTime, ado::adDBTimeStamp, ado::adFileTime});
}
bool DB_Dll::ADOText(const QVariant& Qtype) {
    return EnLista(Qtype, {ado::adBSTR, ado::adLongVarChar, ado::adLongVarWChar, ado::adVarChar, ado::adVarWChar,
                           ado::adWChar, ado::adChar});
}
bool DB_Dll::ADONumeric(const QVariant& Qtype) {
    return EnLista(Qtype, {ado::adBigInt, ado::adDecimal, ado::adDouble, ado::adInteger, ado::adNumeric, ado::adSingle,
                           ado::adSmallInt, ado::adTinyInt, ado::adUnsignedBigInt, ado::adUnsignedInt,
                           ado::adUnsignedSmallInt, ado::adUnsignedTinyInt});
}
bool DB_Dll::ADOCurrency(const QVariant& Qtype) { return EnLista(Qtype, {ado::adCurrency}); }
bool DB_Dll::ADOBoolean(const QVariant& Qtype) { return EnLista(Qtype, {ado::adBoolean}); }
// Dates and text take an apostrophe around their values; other types take none.
QString DB_Dll::ADOComilla(const QVariant& Qtype) {
    return adodate(Qtype) || ADOText(Qtype) ? QStringLiteral("'") : QString();
}

void DB_Dll::CierraRecordset(ado::Recordset* LrcsTemp) {
    // A null pointer does nothing; an already closed recordset is not closed again.
    if (!LrcsTemp) return;
    plataforma::Paso(
        [&] {
            if (LrcsTemp->State() != ado::adStateClosed) LrcsTemp->Close();
        },
        [&](const ErrorRegistro& e) {
            // Errors other than kErrContexto go to the error dialog, and its answer is returned.
            if (e.numero != ado::kErrContexto)
                return int(TratamientoErrores(e, plataforma::kBotonesError, QStringLiteral("CierraRecordset")));
            // A pending edit: drop it and close, whatever else fails.
            plataforma::SinError([&] { LrcsTemp->CancelUpdate(); });
            plataforma::SinError([&] {
                if (LrcsTemp->State() != ado::adStateClosed) LrcsTemp->Close();
            });
            return plataforma::vbIgnore;
        });
}

// Accepts its arguments and does nothing.
void DB_Dll::QConsulta(const QVariant&, const QVariant&, const QVariant&, const QVariant&, const QVariant&,
                       const QVariant&) {}
// Accepts its arguments and does nothing.
void DB_Dll::QGridConsulta(const QVariant&, const QVariant&, const QVariant&, const QVariant&, const QVariant&) {}

// ---------------------------------------------------------------- name procedures

QString DB_Dll::AddBrackets(QString& rObjName) {
    // Names holding a space get brackets unless already bracketed: "Mis Datos" -> "[Mis Datos]".
    // Names without a space come back unchanged.
    if (rObjName.contains(u' ') && !rObjName.startsWith(u'[')) return u'[' + rObjName + u']';
    return rObjName;
}

QString DB_Dll::StripBrackets(QString& rsObjName) {
    // Drops the first and last characters of a name starting with "[": "[Mis Datos]" -> "Mis
    // Datos". The last character goes whatever it is, and a lone "[" gives empty.
    if (!rsObjName.startsWith(u'[')) return rsObjName;
    return rsObjName.size() < 2 ? QString() : rsObjName.mid(1, rsObjName.size() - 2);
}

QString DB_Dll::StripOwner(QString& rsTblName) {
    // Drops everything up to the first ".", also writing the result into the argument: "dbo.TA" ->
    // "TA".
    const int p = int(rsTblName.indexOf(u'.'));
    if (p >= 0) rsTblName = rsTblName.mid(p + 1);
    return rsTblName;
}

QString DB_Dll::StripConnect(QString& rsTblName) {
    // A name without "->" comes back unchanged; a "->" at the first or second position gives
    // empty.
    const int p = int(rsTblName.indexOf(QStringLiteral("->"))) + 1;  // 1-based, 0 absent
    if (p == 0) return rsTblName;
    return p - 2 <= 0 ? QString() : rsTblName.left(p - 2);
}

QString DB_Dll::stSTF(QString& rsName, bool rnPart) {
    // With two or more dots the first part is dropped and the argument rewritten. Otherwise rnPart
    // true gives the part after the dot, or the whole name without one; false gives the part
    // before it, or empty. For example, "dbo.TA" gives "TA" or "dbo".
    if (rsName.count(u'.') >= 2) return StripOwner(rsName);
    const int p = int(rsName.indexOf(u'.'));
    if (rnPart) return p < 0 ? rsName : rsName.mid(p + 1);
    return p < 0 ? QString() : rsName.left(p);
}

QString DB_Dll::StripFileName(QString& rsFileName) {
    const int p = int(std::max(rsFileName.lastIndexOf(u'\\'), rsFileName.lastIndexOf(u'/')));
    return p < 0 ? QString() : rsFileName.left(p);
}

// ---------------------------------------------------------------- table lookups

bool DB_Dll::ExisteEnTablaComun(bool st, const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                                ado::Recordset* Lrcs, const QVariant& Tipodato, const QString& Condicion,
                                bool SoloLectura) {
    // Shared body of ExisteEnTabla and ExisteEnTablaST. It builds a SELECT from Condicion, or from
    // field, value and type, opens it on gDB's connection (st) or this one's, and reports whether
    // a row came back. st selects all rows and skips synonyms and Oracle translation; otherwise
    // only TOP 1 is read.
    bool resultado = false;
    QString sql;
    ado::Connection& conexion = st ? gDB().gCnn() : gCnn();
    std::unique_ptr<ado::Recordset> propio;
    CorrePasos(
        5,
        [&](int paso) {
            switch (paso) {
            case 1: {
                // A non-empty Condicion replaces the field comparison entirely; WHERE is added
                // only when it does not already hold " WHERE ".
                if (!Condicion.isEmpty()) {
                    sql = (st ? QStringLiteral("SELECT * FROM ") : QStringLiteral("SELECT TOP 1 * FROM ")) + Tabla +
                          (st ? QStringLiteral(" with(nolock)  ") : QStringLiteral(" with(nolock) ")) +
                          (ContieneCI(Condicion, QStringLiteral(" WHERE ")) ? QStringLiteral(" ")
                                                                            : QStringLiteral(" WHERE ")) +
                          Condicion;
                    break;
                }
                // Tipodato is read as an old VarType code; null matches no code and takes the last
                // branch.
                const std::optional<double> tipo = ComoNumero(Tipodato);
                const QString sel = st ? QStringLiteral("SELECT * FROM ") : QStringLiteral("SELECT TOP 1 * FROM ");
                const QString hint =
                    st ? QStringLiteral(" with(nolock)   WHERE ") : QStringLiteral(" with(nolock)  WHERE ");
                if (tipo == kTipoTexto) {
                    // Text keys are quoted here, apostrophes doubled.
                    sql = st ? QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" with(nolock)   WHERE ") +
                                   Campo + QStringLiteral(" ='") + CitaTexto(ValorBuscado) + u'\''
                             : QStringLiteral("SELECT TOP 1  * FROM ") + Tabla +
                                   QStringLiteral(" with(nolock)  WHERE LTRIM(RTRIM(") + Campo +
                                   QStringLiteral(")) ='") + CitaTexto(TrimBlancos(ValorBuscado)) + u'\'';
                } else if (tipo == kTipoFecha) {
                    // Dates are inserted trimmed but unquoted, so the caller supplies any quoting.
                    sql = sel + Tabla + hint + Campo + QStringLiteral(" = ") + TrimBlancos(ValorBuscado) + u' ';
                } else if (tipo == kTipoLargo || tipo == kTipoDoble || tipo == kTipoSimple) {
                    // Numbers go through Val and NumeroSQL, so "12abc" compares as 12.
                    sql =
                        sel + Tabla + hint + Campo + QStringLiteral(" = ") + NumeroSQL(plataforma::vbVal(ValorBuscado));
                } else {
                    // Any other code inserts ValorBuscado as it stands.
                    sql = sel + Tabla + hint + Campo + QStringLiteral(" = ") + ValorBuscado;
                }
                break;
            }
            case 2:
                if (!st) sql = SS_TSinonimos(sql);
                break;
            case 3:
                // Without a caller recordset, a forward-only read-only one is opened here and
                // closed in step 5. A caller's recordset keeps its own cursor and lock unless
                // SoloLectura, and is left open for the caller to read.
                if (!Lrcs) {
                    propio = std::make_unique<ado::Recordset>();
                    propio->Open(st ? sql : ORACLE_Dicc(sql), &conexion, ado::adOpenForwardOnly, ado::adLockReadOnly,
                                 -1);
                } else {
                    if (Lrcs->State() != ado::adStateClosed) Lrcs->Close();
                    Lrcs->Open(sql, &conexion, SoloLectura ? int(ado::adOpenForwardOnly) : Lrcs->CursorType(),
                               SoloLectura ? int(ado::adLockReadOnly) : Lrcs->LockType(), -1);
                }
                break;
            // Found means the opened recordset is not at BOF.
            case 4: resultado = !(Lrcs ? Lrcs : propio.get())->BOF(); break;
            default:
                if (!Lrcs) propio->Close();
                break;
            }
            return true;
        },
        [&](const ErrorRegistro& e) {
            // A failing step shows the error with the standard buttons, and the user's choice is
            // returned.
            return plataforma::MsgBox(e.descripcion, plataforma::kBotonesError, kAvisoOperador);
        });
    return resultado;
}

bool DB_Dll::ExisteEnTablaST(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                             ado::Recordset* Lrcs, const QVariant& Tipodato, const QString& Condicion,
                             bool SoloLectura) {
    return ExisteEnTablaComun(true, Tabla, ValorBuscado, Campo, Lrcs, Tipodato, Condicion, SoloLectura);
}

bool DB_Dll::ExisteEnTabla(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                           ado::Recordset* Lrcs, const QVariant& Tipodato, const QString& Condicion, bool SoloLectura) {
    return ExisteEnTablaComun(false, Tabla, ValorBuscado, Campo, Lrcs, Tipodato, Condicion, SoloLectura);
}

QVariant DB_Dll::DatosTabla(const QString& Tabla, const QString& ValorBuscado, const QString& CampoDevuelto,
                            const QString& Campo, const QVariant& Tipodato, const QString& Condicion, bool UsaTrim,
                            bool IgnoraError) {
    // Reads CampoDevuelto from the first row where Campo equals ValorBuscado, plus an optional AND
    // Condicion. It goes through AbrirRecordset, so synonyms, Oracle translation and reconnection
    // apply. The value comes back as text, empty when no row matched.
    QVariant resultado;
    QString sql;
    ado::Recordset rs;
    bool fallo = false;
    CorrePasos(
        5,
        [&](int paso) {
            switch (paso) {
            case 1: {
                const std::optional<double> tipo = ComoNumero(Tipodato);
                QString medio;
                if (tipo == kTipoTexto && UsaTrim)
                    medio = QStringLiteral(" with(nolock)  WHERE LTRIM(RTRIM(") + Campo + QStringLiteral(")) ='") +
                            CitaTexto(TrimBlancos(ValorBuscado)) + QStringLiteral("' ");
                else if (tipo == kTipoTexto)
                    medio = QStringLiteral(" with(nolock)  WHERE ") + Campo + QStringLiteral(" ='") +
                            CitaTexto(ValorBuscado) + QStringLiteral("' ");
                else if (tipo == kTipoFecha)  // a quoted date: every engine here reads it
                    medio = QStringLiteral(" with(nolock)  WHERE ") + Campo + QStringLiteral(" = '") +
                            CitaTexto(TrimBlancos(ValorBuscado)) + QStringLiteral("' ");
                else if (tipo == kTipoLargo || tipo == kTipoDoble || tipo == kTipoSimple)
                    medio = QStringLiteral(" with(nolock)  WHERE ") + Campo + QStringLiteral(" = ") +
                            NumeroSQL(plataforma::vbVal(ValorBuscado));
                else
                    medio = QStringLiteral(" with(nolock)  WHERE ") + Campo + QStringLiteral(" = ") + ValorBuscado;
                // A blank Condicion is appended as it is, a non-blank one after AND. For example,
                // table ta_usuarios, field nombre, text "ana" with UsaTrim gives SELECT TOP 1 *
                // FROM ta_usuarios with(nolock) WHERE LTRIM(RTRIM(nombre)) ='ana'.
                sql = QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + medio +
                      (TrimBlancos(Condicion).isEmpty() ? Condicion : QStringLiteral(" AND ") + Condicion);
                break;
            }
            // ConvOracle is true, so an Oracle connection gets the translated statement; sql is
            // also rewritten by the synonym pass.
            case 2: AbrirRecordset(sql, rs, &gCnn(), 0, 1, -1, true); break;
            case 3:
                // gOpenFlag false means a reconnection inside AbrirRecordset failed: the result
                // stays empty and this step returns false.
                if (!gOpenFlag) {
                    resultado = QVariant();
                    return false;
                }
                break;
            case 4:
                // ValorCampo converts the field value before it is turned to text.
                resultado = rs.BOF() ? QString() : Utilidades().ValorCampo(rs.Fields(CampoDevuelto).Value()).toString();
                break;
            default: rs.Close(); break;
            }
            return true;
        },
        [&](const ErrorRegistro& e) {
            // With IgnoraError no dialog is shown, and the function returns an empty string.
            if (IgnoraError) {
                fallo = true;
                return 0;
            }
            return plataforma::MsgBox(e.descripcion, plataforma::kBotonesError, kAvisoOperador);
        });
    if (fallo) return QString();
    return resultado;
}

// Opens a one-value query directly on gCnn, without synonyms, and returns field `campo` of its
// first row, or an invalid QVariant when there are no rows.
QVariant DB_Dll::BuscaExtremo(const QString& sql, const QString& campo) {
    ado::Recordset rs;
    rs.Open(sql, &gCnn(), ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    if (rs.BOF()) {
        rs.Close();
        return QVariant();
    }
    rs.MoveFirst();
    const QVariant v = Utilidades().ValorCampo(rs.Fields(campo).Value());
    rs.Close();
    return v;
}

QVariant DB_Dll::BuscaMaximo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo,
                             QVariant& Condicion) {
    // The article-code retry is done at most once per call.
    bool extendida = false;
    for (;;) {
        QString sql = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla;
        // A blank condition adds no WHERE.
        if (Condicion.isValid() && !TrimBlancos(Condicion.toString()).isEmpty())
            sql += QStringLiteral(" WHERE ") + TrimBlancos(Condicion.toString());
        const QVariant v = BuscaExtremo(sql, QStringLiteral("MAYOR"));
        // No rows gives an invalid QVariant, passed back unchanged.
        if (!v.isValid()) return v;
        // Article codes beginning with "0" are left out, once.
        if (!extendida && IgualCI(QueTabla, QStringLiteral("V_MA_ARTICULOS")) &&
            TrimBlancos(v.toString()).startsWith(u'0')) {
            extendida = true;
            // The extended condition is written into Condicion, so a caller holding it by
            // reference sees the added filter.
            const QString c = Condicion.isValid() ? Condicion.toString() : QString();
            // A blank condition is no condition (no WHERE above): never "WHERE and …".
            Condicion = TrimBlancos(c).isEmpty() ? QStringLiteral(" substring(ltrim(idarticulo),1,1)<>'0'")
                                                 : c + QStringLiteral(" and substring(ltrim(idarticulo),1,1)<>'0'");
            continue;
        }
        // A date type returns the raw value; every other type, including an empty Tipo, goes
        // through Val: "125" -> 125.
        if (Tipo.isValid() && ComoNumero(Tipo) == kTipoFecha) return v;
        return ValDe(v);
    }
}

QVariant DB_Dll::BuscaMaximo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo) {
    QVariant condicion;
    // A local condition, so the extended filter is not seen by anyone.
    return BuscaMaximo(QueTabla, QueCampo, Tipo, condicion);
}

QVariant DB_Dll::BuscaMaximo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo,
                             const QVariant& Condicion) {
    // Copied, so the caller's condition stays untouched by the article-code retry.
    QVariant condicion = Condicion;
    return BuscaMaximo(QueTabla, QueCampo, Tipo, condicion);
}

QVariant DB_Dll::BuscaMinimo(const QString& QueTabla, const QString& QueCampo, const QVariant&,
                             const QVariant& Condicion) {
    // Unlike BuscaMaximo, the MIN query has a nolock hint and no article-code retry, and the type
    // argument is not used. The result goes through Val unless there were no rows.
    QString sql = QStringLiteral("SELECT MIN(") + QueCampo + QStringLiteral(") AS MENOR FROM ") + QueTabla +
                  QStringLiteral("  with(nolock) ");
    if (Condicion.isValid() && !TrimBlancos(Condicion.toString()).isEmpty())
        sql += QStringLiteral(" WHERE ") + TrimBlancos(Condicion.toString());
    const QVariant v = BuscaExtremo(sql, QStringLiteral("MENOR"));
    return v.isValid() ? QVariant(ValDe(v)) : v;
}

QVariant DB_Dll::BuscaUltimoCodigo(const QString& QueTabla, const QString& QueCampo, const QVariant&,
                                   const QString& Condicion) {
    // The condition is added untrimmed after WHERE, and only when it is not blank; the result goes
    // through Val as in BuscaMinimo.
    QString sql = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla;
    if (!TrimBlancos(Condicion).isEmpty()) sql += QStringLiteral(" WHERE ") + Condicion;
    const QVariant v = BuscaExtremo(sql, QStringLiteral("MAYOR"));
    return v.isValid() ? QVariant(ValDe(v)) : v;
}

// ---------------------------------------------------------------- schema and synonyms

bool DB_Dll::ExisteTablaDB(const QString& Tabla) {
    // True only when CorrePasos reports success and a row's TABLE_NAME in this connection's table
    // listing matches Tabla, ignoring case and edge blanks.
    bool r = false;
    ado::RecordsetPtr rs;
    const bool completo = CorrePasos(
        2,
        [&](int paso) {
            if (paso == 1) {
                rs = gCnn().OpenSchema(ado::adSchemaTables);
            } else if (rs) {
                r = HayNombre(*rs, QStringLiteral("TABLE_NAME"), Tabla);
            }
            return true;
        },
        [&](const ErrorRegistro& e) {
            return int(gDB().TratamientoErrores(e, plataforma::kBotonesError, QStringLiteral("VerificaCampos")));
        });
    return completo && r;
}

bool DB_Dll::ExisteCampoDB(const QString& Tabla, const QString& Campo) {
    // Always true on an Oracle provider (read from the principal gDB), so no column is ever added
    // there.
    if (ContieneCI(gDB().gProveedor, QStringLiteral("ORACLE"))) return true;
    bool r = false;
    ado::RecordsetPtr rs;
    const bool completo = CorrePasos(
        2,
        [&](int paso) {
            if (paso == 1) {
                // Restrictions: catalog gDBName, any schema, table Tabla, any column.
                rs = gCnn().OpenSchema(ado::adSchemaColumns, {gDBName, QVariant(), Tabla, QVariant()});
            } else if (rs) {
                r = HayNombre(*rs, QStringLiteral("COLUMN_NAME"), Campo);
            }
            return true;
        },
        [&](const ErrorRegistro& e) {
            return int(gDB().TratamientoErrores(e, plataforma::kBotonesError, QStringLiteral("VerificaCampos")));
        });
    return completo && r;
}

void DB_Dll::AddField(const QString& Tabla, const QString& Campo, const QString& Tipo, bool PermiteNulos,
                      const QVariant& ValorDefault) {
    CorrePasos(
        1,
        [&](int) {
            // The owner is always dbo, and a default gets a constraint named DF_<table>_<field>.
            // For example, CLIENTES, ZONA, int, not nullable, default 0 gives ALTER TABLE
            // dbo.CLIENTES ADD ZONA int Not Null CONSTRAINT DF_CLIENTES_ZONA DEFAULT (0).
            QString sql = QStringLiteral("ALTER TABLE dbo.") + Tabla + QStringLiteral(" ADD ") + Campo + u' ' + Tipo +
                          (PermiteNulos ? QStringLiteral(" Null ") : QStringLiteral(" Not Null "));
            if (ValorDefault.isValid())
                sql += QStringLiteral(" CONSTRAINT DF_") + TrimBlancos(Tabla) + u'_' + TrimBlancos(Campo) +
                       QStringLiteral(" DEFAULT (") + ValorDefault.toString() + u')';
            int32_t n = 0;
            // Ejecuta catches ErrorApp itself, so this step's handler sees only what escapes it.
            EjecutaConsultaSQL(sql, n);
            return true;
        },
        [&](const ErrorRegistro& e) {
            return int(gDB().TratamientoErrores(e, plataforma::kBotonesError, QStringLiteral("errAddField")));
        });
}

bool DB_Dll::VerCampoDB(const QString& Tabla, const QString& Campo, bool Agregar, const QString& Tipo,
                        bool PermiteNulos, const QVariant& ValorDefault) {
    // Both questions are asked, as before (either may show its box).
    const bool tabla = ExisteTablaDB(Tabla);
    const bool campo = ExisteCampoDB(Tabla, Campo);
    if (tabla && !campo && Agregar) AddField(Tabla, Campo, Tipo, PermiteNulos, ValorDefault);
    // Always true, whatever was found or added.
    return true;
}

// Rewrites base table names to their SS_ synonyms for non-administrators. Administrators, and any
// statement naming MV_ASIENTOS, only lose their @Admin_ prefixes.
QString AplicaSinonimos(const QString& sql, bool esAdmin, const QString& ejecutable, const QStringList& modulos) {
    QString s = sql;
    if (esAdmin || ContieneCI(s, QStringLiteral("MV_ASIENTOS"))) {
        QuitaAdmin(s);
        return s;
    }
    const auto grupo = [&](const QString& base, const QString& sinonimo) {
        // A name changes only between these delimiter pairs: " MA_CUENTAS " and "(MA_CUENTAS."
        // change, while "XMA_CUENTAS" or a name ending the text does not.
        const std::pair<QString, QString> bordes[] = {{QStringLiteral(" "), QStringLiteral(" ")},
                                                      {QStringLiteral("("), QStringLiteral(" ")},
                                                      {QStringLiteral(" "), QStringLiteral(".")},
                                                      {QStringLiteral("("), QStringLiteral(".")},
                                                      {QStringLiteral(","), QStringLiteral(".")}};
        for (const auto& [antes, despues] : bordes)
            s.replace(antes + base + despues, antes + sinonimo + despues, Qt::CaseInsensitive);
    };
    // True when the executable matches entry a or b of the host list; indices past the list's end
    // count as no match.
    const auto esModulo = [&](int a, int b) {
        return (a < modulos.size() && IgualCI(ejecutable, modulos[a])) ||
               (b < modulos.size() && IgualCI(ejecutable, modulos[b]));
    };
    grupo(QStringLiteral("MA_CUENTAS"), QStringLiteral("SS_MA_CUENTAS"));
    s.replace(QStringLiteral("{MA_CUENTAS."), QStringLiteral("{SS_MA_CUENTAS."), Qt::CaseInsensitive);
    // "@Admin_MA_CUENTAS" was left alone by the group pass (no delimiter before the name) and here
    // becomes the base name.
    s.replace(QStringLiteral("@Admin_MA_CUENTAS"), QStringLiteral("MA_CUENTAS"), Qt::CaseInsensitive);
    // Deposit and family synonyms are skipped for the executables at module entries 0-1 and 2-3.
    if (!esModulo(0, 1)) grupo(QStringLiteral("V_TA_DEPOSITO"), QStringLiteral("SS_V_TA_DEPOSITO"));
    if (!esModulo(2, 3)) grupo(QStringLiteral("V_TA_FAMILIAS"), QStringLiteral("SS_V_TA_FAMILIAS"));
    grupo(QStringLiteral("V_TA_CAJAS"), QStringLiteral("SS_V_TA_CAJAS"));
    grupo(QStringLiteral("AC_CUENTASDIARIO"), QStringLiteral("SS_AC_CUENTASDIARIO"));
    // The pass above needs a space or dot after the name, so AC_CUENTASDIARIO_CCOSTO is still
    // intact here.
    grupo(QStringLiteral("AC_CUENTASDIARIO_CCOSTO"), QStringLiteral("SS_AC_CUENTAS_DIARIO_CCOSTO"));
    // Remaining @Admin_ markers are removed after the renames, so a marked name keeps its base
    // form.
    QuitaAdmin(s);
    return s;
}

QString DB_Dll::SS_TSinonimos(const QString& SQL) {
    // Uses this instance's gEsAdmin, the running executable's name and the host module list.
    return AplicaSinonimos(SQL, gEsAdmin, plataforma::NombreEjecutable(), ModulosHost());
}

// ---------------------------------------------------------------- module-global instances

namespace {
std::unique_ptr<DB_Dll>& Global(int i) {
    // Four slots, one per global accessor, each created on first request and destroyed by
    // LiberaBasesGlobales.
    static std::unique_ptr<DB_Dll> instancias[4];
    return instancias[i];
}
DB_Dll& Crea(int i) {
    std::unique_ptr<DB_Dll>& p = Global(i);
    if (!p) p = std::make_unique<DB_Dll>();
    return *p;
}
}  // namespace

DB_Dll& gDB() { return Crea(0); }
DB_Dll& gDBAux() { return Crea(1); }
DB_Dll& gDBUdbc() { return Crea(2); }
DB_Dll& gDBR() { return Crea(3); }

void LiberaBasesGlobales() {
    // Resets all four; a later call to gDB() or the others creates a fresh instance with a new,
    // unopened connection.
    for (int i = 0; i < 4; ++i) Global(i).reset();
}
