#include "foundation/scripts/ejecutar.h"

#include "foundation/common/archivos.h"
#include "foundation/common/cfg.h"
#include "foundation/common/manejaerror.h"
#include "foundation/common/servidor.h"
#include "foundation/common/utilidades.h"
#include "foundation/data/db_dll.h"
#include "foundation/scripts/estado.h"
#include "platform/errores.h"
#include "platform/mensajes.h"
#include "platform/ocupado.h"
#include "platform/reloj.h"
#include "platform/rutas.h"
#include "platform/texto.h"
#include "platform/vbcompat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringEncoder>
#include <QStringMatcher>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

using plataforma::ErrorApp;
using plataforma::ErrorRegistro;
using plataforma::TrimBlancos;

QString gModoEjecucion;
QString gFormatoFechaScript = QStringLiteral("dd/MM/yyyy");
QString gFormatoFechaHoraScript = QStringLiteral("dd/MM/yyyy HH:mm:ss");

namespace {

constexpr int kPasadas = 20;
// Far beyond any update script; the whole text is held in memory while it runs.
constexpr qint64 kLargoMaximoScript = 128 * 1024 * 1024;
// A statement larger than this (UTF-8) is kept decoded once it has run.
constexpr qsizetype kGrandeDesde = 64 * 1024;
// A statement's UTF-8 is kept in pieces of about this size, so that a large one is decoded while
// its bytes are let go, not held whole beside its decoded text.
constexpr qsizetype kTrozo = 1024 * 1024;
static_assert(kTrozo > kGrandeDesde);

// The text of a statement kept in pieces, each let go once decoded. The pieces end at line ends,
// so decoding them one by one reads as decoding them joined.
QString Decodifica(QByteArrayList trozos) {
    qsizetype bytes = 0;
    for (const QByteArray& t : trozos) bytes += t.size();
    QString s;
    s.reserve(bytes);  // never fewer bytes than UTF-16 units
    for (QByteArray& t : trozos) s += QString::fromUtf8(std::exchange(t, QByteArray()));
    return s;
}
constexpr int32_t kObjetoInexistente = 208;
const int32_t kIgnorados[] = {208, 1779, 1781, 1913, 2714, 2729};
const char* const kExcepciones[] = {"TRUNCATE TABLE AC_VentasFormTStock", "TRUNCATE TABLE MA_CUENTAS_SALDOS",
                                    "DROP TABLE #TTEmp"};

const QString kVistaConfidencial =
    QStringLiteral("CREATE VIEW dbo.SS_MA_CUENTAS ") + QStringLiteral(" AS ") +
    QStringLiteral(" SELECT MA_CUENTAS.* ") + QStringLiteral(" FROM MA_CUENTAS_USUARIOS INNER JOIN ") +
    QStringLiteral(" MA_CUENTAS ON  ") + QStringLiteral(" MA_CUENTAS_USUARIOS.Cuenta = MA_CUENTAS.CODIGO INNER  ") +
    QStringLiteral(" Join TA_USUARIOS ON ") + QStringLiteral(" MA_CUENTAS_USUARIOS.GrupoUser = TA_USUARIOS.Grupo  ") +
    QStringLiteral(" Where (TA_USUARIOS.Nombre = SYSTEM_USER)");
const QString kVistaAbierta = QStringLiteral("CREATE VIEW dbo.SS_MA_CUENTAS ") + QStringLiteral(" AS ") +
                              QStringLiteral(" SELECT * ") + QStringLiteral(" FROM MA_CUENTAS");

bool gEnCurso = false;

// A missing table is SQL Server's 208; other servers say it only through the provider's
// "table does not exist" number.
int32_t NativoDe(const ado::Error& e) {
    return e.Number == plataforma::kErrNoTabla ? kObjetoInexistente : e.NativeError;
}

bool Ignorado(int32_t nativo) {
    return std::find(std::begin(kIgnorados), std::end(kIgnorados), nativo) != std::end(kIgnorados);
}

// Blanks only (or nothing), without copying a long statement to trim it.
bool SoloBlancos(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c == u' '; });
}

ado::Errors& Errores() { return gDB().gCnn().Errors(); }

// False when the statement holds none (and stays as it was).
bool Placeholders(QString& s) {
    if (!s.contains(u'<')) return false;
    const QString antes = s;
    const QDateTime ahora = plataforma::Ahora();
    const QDate hoy = ahora.date();
    s.replace(QLatin1String("<DATE>"), hoy.toString(gFormatoFechaScript));
    s.replace(QLatin1String("<NOW>"), ahora.toString(gFormatoFechaHoraScript));
    s.replace(QLatin1String("<DATE+YEAR>"), hoy.addYears(1).toString(gFormatoFechaScript));
    s.replace(QLatin1String("<DATE-YEAR>"), hoy.addYears(-1).toString(gFormatoFechaScript));
    s.replace(QLatin1String("<DATABASE>"), gDB().gDBName.toUpper());
    return s != antes;
}

// The characters of the byte-order mark at `desde`, 0 when there is none: the mark itself, or the
// three characters its bytes make when the script is read as single-byte text. Each script joined
// into this one brings its own.
qsizetype LargoMarca(QStringView linea, qsizetype desde) {
    const QStringView resto = linea.mid(desde);
    if (resto.startsWith(QChar(0xFEFF))) return 1;
    if (resto.startsWith(QStringLiteral("ï»¿"))) return 3;
    return 0;
}

class Ejecucion {
public:
    Ejecucion(const QString& archivo, QWidget* frm, const QString& filtro, bool& permitido, bool modo)
        : archivo_(archivo), frm_(frm), filtro_(filtro), permitido_(permitido), modoIfNotExists_(modo) {}

    void Corre();

private:
    // The text is composed only when there is a window to show it.
    bool Estado(const std::function<QString()>& texto) {
        if (!frm_) return true;
        return plataforma::CorrePasos({[&] { MuestraEstado(0, texto(), {}, frm_.data()); }}, manejador_);
    }
    void Registra(int32_t nativo, const QString& descripcion, const QString& sentencia);
    void AtiendeEventos();
    void CorreBloque(const QStringList& lineas, bool final);
    bool LeeScript();
    bool Guardia(const QString& linea);
    bool Linea(QString linea);
    void CierraSentencia();
    bool Pasadas();

    const QString& archivo_;
    QPointer<QWidget> frm_;
    const QString& filtro_;
    bool& permitido_;
    const bool modoIfNotExists_;
    bool ignora_ = false;
    // A failing step goes to the common box; once the statements run, failures are ignored.
    const plataforma::Manejador manejador_ = [this](const ErrorRegistro& e) {
        return ignora_ ? plataforma::vbIgnore : ManejaError(e, plataforma::kBotonesError, QStringLiteral("Ejecutar"));
    };
    bool mostrarErrores_ = true;
    bool registrados_ = false;
    bool confidencial_ = false;
    QString ruta_;
    QFile lista_;
    // The script as read, until its lines are taken.
    QByteArray bytes_;
    // The statements kept as UTF-8 until they run: half the room of the decoded text, all in one
    // block, back to back, so that a script of many short statements costs no allocation of its
    // own for each. A statement is a stretch of textos_, or, with a negative length, one of
    // propias_: a large one (of one larger than kTrozo, only its last piece; its earlier ones,
    // ending at line ends, in previos_) or one a pass has changed.
    struct Tramo {
        qsizetype desde = 0;
        qsizetype largo = 0;
    };
    QByteArray textos_;
    std::vector<Tramo> sentencias_;
    qsizetype inicio_ = 0;  // where the statement being read begins in textos_
    std::unordered_map<size_t, QByteArray> propias_;
    std::unordered_map<size_t, QByteArrayList> previos_;
    QStringEncoder utf8_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    // A large statement once it has run (see Pasadas).
    std::unordered_map<size_t, QString> decodificadas_;
    QStringList bloque_;
    QElapsedTimer eventos_;
    int i_ = 0;
    bool primera_ = true;
};

void Ejecucion::Registra(int32_t nativo, const QString& descripcion, const QString& sentencia) {
    const QString asteriscos(112, u'*');
    const QDateTime ahora = plataforma::Ahora();
    const QString entrada = asteriscos + QStringLiteral("\r\n") + ahora.date().toString(gFormatoFechaScript) +
                            QStringLiteral(" - ") + ahora.time().toString(QStringLiteral("HH:mm:ss")) +
                            QStringLiteral("\r\n  Error ") + QString::number(nativo) + u' ' + descripcion +
                            QStringLiteral("\r\n") + asteriscos + QStringLiteral("\r\n") + sentencia +
                            QStringLiteral("\r\n") + asteriscos + QStringLiteral("\r\n");
    lista_.write(entrada.toUtf8());
    lista_.flush();
    registrados_ = true;
}

// The window's events between statements, but no more often than a user could tell: a pass through
// the event loop costs more than a short statement takes to run.
void Ejecucion::AtiendeEventos() {
    constexpr qint64 kCadaMs = 10;
    if (eventos_.isValid() && eventos_.elapsed() < kCadaMs) return;
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    eventos_.start();
}

// The second mode's block: its lines joined by one blank, run at once.
void Ejecucion::CorreBloque(const QStringList& lineas, bool final) {
    QString sql = lineas.join(u' ');
    // Blank lines before the first block leave nothing to run; the server would only complain.
    if (SoloBlancos(sql)) return;
    int32_t n = 0;
    gDB().EjecutaConsultaSQL(sql, n);
    if (Errores().Count() > 0) {
        const QString descripcion = Errores().Item(0).Description;
        if (final) {
            plataforma::MsgBox(descripcion);
        } else {
            if (mostrarErrores_ &&
                plataforma::MsgBox(QStringLiteral("Ocurrio el siguiente error ") + descripcion +
                                       QStringLiteral("\r\n- De continuar los errores, desea seguir visualizandolos?"),
                                   plataforma::vbYesNo, QStringLiteral("Atencion")) == plataforma::vbNo)
                mostrarErrores_ = false;
            Estado([] { return QStringLiteral("Ejecutando... ERROR"); });
        }
        Errores().Clear();
    }
}

bool Ejecucion::LeeScript() {
    return plataforma::CorrePasos(
        {[&] {
            const QFileInfo info(plataforma::ResuelveRuta(archivo_));
            if (!info.isFile())
                throw ErrorApp(plataforma::kErrArchivoNoEncontrado, QStringLiteral("No se encontró el archivo"),
                               QCoreApplication::applicationName());
            // Bounded, so a device or an endless file named as the script cannot exhaust memory.
            QString motivo;
            if (!plataforma::LeeBytesAcotado(archivo_, kLargoMaximoScript, &bytes_, &motivo))
                throw ErrorApp(75, QStringLiteral("Error de acceso a la ruta o el archivo (") + motivo + u')',
                               QCoreApplication::applicationName());
        }},
        manejador_);
}

// The drop/truncate guard; false when the password was wrong (the run ends).
bool Ejecucion::Guardia(const QString& linea) {
    if (permitido_) return true;
    // Asked of every line: a matcher skips through it instead of trying each position.
    static const QStringMatcher drop(u"drop table"), truncate(u"truncate table");
    if (drop.indexIn(linea) < 0 && truncate.indexIn(linea) < 0) return true;
    for (const char* e : kExcepciones)
        if (linea.contains(QLatin1String(e))) return true;
    const std::optional<QString> clave =
        plataforma::InputBox(QStringLiteral("Ingresa la Clave para permitir ejecutar este comando..\r\n") + linea,
                             QStringLiteral("Atencion"), QString(), true);
    if (clave.value_or(QString()) != QLatin1String("NHUS@")) {
        plataforma::MsgBox(QStringLiteral("SE HA DETECTADO UN COMANDO DE ELIMINACION DE TABLA... NO ESTA PERMITIDO LA "
                                          "EJECUCION DE ESTOS COMANDOS...\r\nOPERACION ABORTADA!!!"),
                           plataforma::vbCritical, QStringLiteral("ATENCION!"));
        return false;
    }
    permitido_ = true;
    return true;
}

// False: the operator chose to leave.
bool Ejecucion::Pasadas() {
    if (EsConexionSqlServer(gDB())) {
        QString nocount = QStringLiteral("SET NOCOUNT ON");
        int32_t n = 0;
        gDB().EjecutaConsultaSQL(nocount, n);
        if (Errores().Count() > 0) {
            plataforma::MsgBox(Errores().Item(0).Description);
            Errores().Clear();
        }
    }
    const bool vistas = archivo_.contains(QLatin1String("VISTAS")) || archivo_.contains(QLatin1String("COMPLETO"));
    const QString ultimo = QString::number(qsizetype(sentencias_.size()) - 1);
    for (int pasada = 1; pasada <= kPasadas; ++pasada) {
        bool reintenta = false;
        for (int k = 0; k < int(sentencias_.size()); ++k) {
            // A large statement is not held twice while it runs, nor encoded again after it (that
            // would hold it twice too): from its first run on it is kept decoded.
            const size_t i = size_t(k);
            const auto decodificada = decodificadas_.find(i);
            const auto propia = sentencias_[i].largo < 0 ? propias_.find(i) : propias_.end();
            // One kept decoded has no bytes left, in the block or out of it.
            QByteArrayView bytes;
            if (propia != propias_.end())
                bytes = propia->second;
            else if (sentencias_[i].largo >= 0)
                bytes = QByteArrayView(textos_).sliced(sentencias_[i].desde, sentencias_[i].largo);
            const bool grande =
                decodificada != decodificadas_.end() || previos_.count(i) > 0 || bytes.size() > kGrandeDesde;
            QString s;
            if (decodificada != decodificadas_.end()) {
                s = std::move(decodificada->second);
                decodificadas_.erase(decodificada);
            } else if (grande) {
                QByteArrayList trozos;
                if (const auto p = previos_.find(i); p != previos_.end()) {
                    trozos = std::move(p->second);
                    previos_.erase(p);
                }
                // Its bytes go as they are decoded, not copied first.
                if (propia != propias_.end()) {
                    trozos.append(std::move(propia->second));
                    propias_.erase(propia);
                } else {
                    trozos.append(bytes.toByteArray());
                }
                s = Decodifica(std::move(trozos));
            } else {
                s = QString::fromUtf8(bytes);
            }
            bool cambiada = false;
            bool salta = false;
            bool sinControl = false;
            if (!plataforma::CorrePasos({[&] { cambiada = Placeholders(s); }}, manejador_)) return false;
            if (!filtro_.isEmpty() && !s.contains(filtro_)) salta = true;
            if (!salta) {
                if (vistas && s.contains(QLatin1String("CREATE VIEW dbo.SS_MA_CUENTAS"))) {
                    s = confidencial_ ? kVistaConfidencial : kVistaAbierta;
                    cambiada = true;
                }
                if (!Estado([&] {
                        return QStringLiteral("Ciclo: ") + QString::number(pasada) + u'(' + QString::number(k) +
                               QStringLiteral(" de ") + ultimo + u')';
                    }))
                    return false;
                ignora_ = true;
                static const QStringMatcher estadistica(u"FMT_ESTADISTICAFH");
                if (pasada == 1 && estadistica.indexIn(s) >= 0) {
                } else if (pasada >= 2 && s.contains(QLatin1String("drop "))) {
                    sinControl = true;
                } else if (!SoloBlancos(s)) {
                    // The layer rewrites its argument: the log shows what was submitted.
                    QString sql = s;
                    int32_t n = 0;
                    gDB().EjecutaConsultaSQL(sql, n);
                }
                ado::Errors& errores = Errores();
                if (!sinControl && errores.Count() > 0) {
                    const ado::Error& e = errores.Item(0);
                    const int32_t nativo = NativoDe(e);
                    if (!Ignorado(nativo)) Registra(e.NativeError, e.Description, s);
                    if (nativo == kObjetoInexistente) reintenta = true;
                }
            }
            // What was filled in stays for the next pass, as the statement was run.
            if (grande)
                decodificadas_[i] = std::move(s);
            else if (cambiada) {
                propias_[i] = s.toUtf8();
                sentencias_[i].largo = -1;
            }
            Errores().Clear();
            AtiendeEventos();
        }
        if (!reintenta) break;
    }
    return true;
}

// The statement read so far ends: a large one goes out of the block.
void Ejecucion::CierraSentencia() {
    const size_t i = sentencias_.size();
    const qsizetype largo = textos_.size() - inicio_;
    if (previos_.count(i) > 0 || largo > kGrandeDesde) {
        propias_[i] = textos_.sliced(inicio_);
        textos_.truncate(inicio_);
        sentencias_.push_back({0, -1});
    } else {
        sentencias_.push_back({inicio_, largo});
        inicio_ = textos_.size();
    }
}

// One line of the script; false when the run ends.
bool Ejecucion::Linea(QString linea) {
    // A mark after the leading blanks goes, and only the mark: the line may end inside a literal
    // whose blanks are its own.
    qsizetype blancos = 0;
    while (blancos < linea.size() && linea[blancos] == u' ') ++blancos;
    if (const qsizetype marca = LargoMarca(linea, blancos)) linea.remove(blancos, marca);
    const QString recortada = TrimBlancos(linea);
    if (recortada.startsWith(QLatin1String("--"))) return true;
    if (!Estado([&] { return QStringLiteral("Analizando Script ") + QString::number(i_); })) return false;
    if (!Guardia(linea)) return false;
    if (!modoIfNotExists_) {
        if (recortada == QLatin1String("GO") || recortada == QLatin1String("/")) {
            CierraSentencia();
            ++i_;
        } else if (!recortada.isEmpty()) {
            if (textos_.size() - inicio_ >= kTrozo) {
                previos_[sentencias_.size()].append(textos_.sliced(inicio_));
                textos_.truncate(inicio_);
            }
            // Encoded straight into the block, not through a copy of its own.
            const qsizetype antes = textos_.size();
            textos_.resize(antes + utf8_.requiredSpace(linea.size()) + 2);
            char* fin = utf8_.appendToBuffer(textos_.data() + antes, linea);
            *fin++ = '\r';
            *fin++ = '\n';
            textos_.truncate(fin - textos_.constData());
        }
        return true;
    }
    // Only "go" itself: identifiers that begin with it stay in the statement.
    if (recortada == QLatin1String("go") || recortada.startsWith(QLatin1String("go ")) ||
        recortada.startsWith(QLatin1String("go\t")))
        return true;
    if (linea.startsWith(QLatin1String("IF NOT EXISTS")) && !primera_) {
        CorreBloque(bloque_, false);
        bloque_ = QStringList{linea};
    } else if (!recortada.isEmpty()) {
        bloque_ << linea;
    }
    if (!Estado([&] { return QStringLiteral("Ejecutando... ") + gTarnel2Utilidades().AcortaTexto(linea, 100); }))
        return false;
    primera_ = false;
    return true;
}

void Ejecucion::Corre() {
    // The list holds the failed statements: only in a folder of the user's own. Without one the
    // script does not run.
    QString motivo;
    const QString carpeta = gTarnel2Sistema().CarpetaTemporalPropia(&motivo);
    if (carpeta.isEmpty()) {
        plataforma::MsgBox(
            QStringLiteral("No se puede ejecutar el script ") + archivo_ + QStringLiteral(".\r\n") + motivo,
            plataforma::vbCritical, QStringLiteral("Aviso al Operador"));
        return;
    }
    const bool listos = plataforma::CorrePasos(
        {
            [&] {
                const QTime t = plataforma::Ahora().time();
                ruta_ = plataforma::AgregaBarra(carpeta) + QStringLiteral("Script") + QString::number(t.hour()) +
                        QString::number(t.minute()) + QString::number(t.second()) + QStringLiteral(".TXT");
            },
            [&] {
                confidencial_ = archivo_.contains(QLatin1String("VISTAS")) &&
                                Cfg(QStringLiteral("SS_Confidencialidad")) == QLatin1String("SI");
            },
            [&] {
                // A planted link must not redirect the appended text, nor a pipe stop the run.
                if (!plataforma::AbreParaAnadir(lista_, ruta_, 0600))
                    throw ErrorApp(75, QStringLiteral("Error de acceso a la ruta o el archivo"), ruta_);
            },
        },
        manejador_);
    if (!listos) return;
    // An ignored failure to read the script leaves it empty.
    if (!LeeScript()) return;
    // The statements take no more than the script, but for line ends that become two bytes; room
    // taken and not written costs no memory.
    textos_.reserve(bytes_.size() + bytes_.size() / 2 + 2);
    const bool completo = plataforma::RecorreLineas(bytes_, [this](const QString& l) { return Linea(l); });
    bytes_ = QByteArray();
    if (!completo) return;
    CierraSentencia();
    textos_.squeeze();
    if (modoIfNotExists_) {
        if (!SoloBlancos(bloque_.join(QString()))) CorreBloque(bloque_, true);
        Errores().Clear();
    } else {
        if (!Pasadas()) return;
    }
    lista_.close();
    if (registrados_ && gModoEjecucion != QLatin1String("Automatica")) {
        plataforma::MsgBox(QStringLiteral("Se detectaron errores, consulte el archivo ") + ruta_, plataforma::vbOKOnly);
        EjecutaArchivo(ruta_, true);
    }
}

}  // namespace

void Ejecutar(const QString& Archivo, QWidget* Frm, const QString& Filtro, bool& Permitido, bool& ModoIfNotExists) {
    if (Archivo.isEmpty()) return;
    // A second run started from the window's events would interleave on the same connection.
    const plataforma::Ocupado ocupado(gEnCurso);
    if (!ocupado.libre()) return;
    Ejecucion e(Archivo, Frm, Filtro, Permitido, ModoIfNotExists);
    e.Corre();
}
