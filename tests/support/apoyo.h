#pragma once
// Shared test helpers: scripted message boxes, scoped restores, files and readable texts.
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <iosfwd>
#include <type_traits>
#include <utility>

// Failures show texts as text, not as bytes. Global, beside QString, so GoogleTest finds it.
void PrintTo(const QString& s, std::ostream* os);

namespace pruebas {

struct Mensaje {
    QString texto;
    int estilo = 0;
    QString titulo;
};

// Records every message box and answers from a queue (then `predeterminada`).
// Restores the real boxes when destroyed.
// With Jpeg below, only in test programs with the GUI (not those added with BASE).
class MensajesGrabados {
public:
    explicit MensajesGrabados(int predeterminada = 1);
    ~MensajesGrabados();
    void Responde(std::initializer_list<int> respuestas);
    const QList<Mensaje>& lista() const { return lista_; }
    QStringList textos() const;

private:
    QList<Mensaje> lista_;
    QList<int> respuestas_;
    int predeterminada_;
};

// In GUI test programs a real message, input or file box that a test has not answered through
// its hook fails the test at once with the box's text and is closed, instead of waiting for
// ctest's time limit. A test that drives real boxes on purpose holds one of these meanwhile.
class CuadrosReales {
public:
    CuadrosReales();
    ~CuadrosReales();
    CuadrosReales(const CuadrosReales&) = delete;
    CuadrosReales& operator=(const CuadrosReales&) = delete;
};
// Installed once by the GUI test programs' main.
void InstalaCentinelaDeCuadros();

// Puts a test hook or setting back when the scope ends: runs `restaura`, or calls the setter
// `fija` with an empty value (which every Fija... takes as "the real thing again"):
//     pruebas::Restaura reloj(plataforma::FijaReloj);
class Restaura {
public:
    explicit Restaura(std::function<void()> restaura) : restaura_(std::move(restaura)) {}
    template <class T>
    explicit Restaura(void (*fija)(T)) : restaura_([fija] { fija(std::remove_cvref_t<T>{}); }) {}
    ~Restaura() {
        if (restaura_) restaura_();
    }
    Restaura(const Restaura&) = delete;
    Restaura& operator=(const Restaura&) = delete;

private:
    std::function<void()> restaura_;
};

// Puts environment variables back as they were (set or unset) when the scope ends.
class RestauraEntorno {
public:
    explicit RestauraEntorno(std::initializer_list<const char*> nombres);
    ~RestauraEntorno();
    RestauraEntorno(const RestauraEntorno&) = delete;
    RestauraEntorno& operator=(const RestauraEntorno&) = delete;

private:
    QList<std::pair<QByteArray, QByteArray>> antes_;  // name, value (null: was unset)
};

// The name of the private temporary folder under the system temporary folder `sistema`.
QString NombreTemporalPrivada(const QString& sistema);
// Takes `ruta` as another user would: a folder of user 65534 (false unless run as root), or a
// link to a folder beside it.
bool OcupaComoOtro(const QString& ruta, bool enlace);

// While it lives no private temporary folder can be had: TEMP is blank, the system temporary
// folder's name is another user's link and the per-user data folder is a link too. The real
// folder lookups are in force meanwhile and after.
class SinCarpetaTemporal {
public:
    SinCarpetaTemporal();
    ~SinCarpetaTemporal();
    SinCarpetaTemporal(const SinCarpetaTemporal&) = delete;
    SinCarpetaTemporal& operator=(const SinCarpetaTemporal&) = delete;
    QString sistema() const { return dir_.filePath(QStringLiteral("sistema")); }

private:
    QTemporaryDir dir_;
    RestauraEntorno entorno_{"TMPDIR", "TEMP"};
};

QByteArray LeeBytes(const QString& ruta);
bool EscribeBytes(const QString& ruta, const QByteArray& bytes);
// A JPEG picture `ancho` pixels wide and 10 high in one colour: the width tells pictures apart.
// Waits (at most about 20 s) until the process `pid` has ended (gone or a zombie); true when
// it has. Only bounds a wait for a process that should already be ending.
bool EsperaFinDeProceso(qint64 pid);
// A command file whose background child records its pid in "hijo.pid", then, after `segundos`,
// writes "tarde.txt" into `carpeta`; the file itself waits much longer.
QByteArray ArchivoConHijoTardio(const QString& carpeta, int segundos);

QByteArray Jpeg(int ancho, Qt::GlobalColor color = Qt::darkGreen);

// Permission bits of the name itself (a link is not followed); -1 when it is missing.
int ModoDe(const QString& ruta);
// The quoted literals of a SQL statement, as written between their quotes ('' kept); false
// when a quote is left unpaired.
bool LiteralesSql(const QString& sentencia, QStringList* lista);
// The number of the application error `f` raises; 0 when it raises none.
int32_t NumeroDe(const std::function<void()>& f);

}  // namespace pruebas
