#pragma once
// The error record and the answer rule shared by every procedure's trap.
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace plataforma {

// Old-style HRESULT numbers are signed; build them once from the unsigned value.
constexpr int32_t HR(uint32_t valor) { return static_cast<int32_t>(valor); }

inline constexpr int32_t kErrComando = HR(0x80040E14u);     // -2147217900: command text failed
inline constexpr int32_t kErrFallo = HR(0x80004005u);       // -2147467259: unspecified failure
inline constexpr int32_t kErrNoTabla = HR(0x80040E37u);     // -2147217865: table does not exist
inline constexpr int32_t kErrIntegridad = HR(0x80040E2Fu);  // -2147217873: integrity violation
inline constexpr int32_t kErrDesbordamiento = 6;
inline constexpr int32_t kErrArchivoNoEncontrado = 53;
inline constexpr int32_t kErrObjetoCerrado = 3704;
inline constexpr int32_t kErrNoEncontradoEnColeccion = 3265;

struct ErrorRegistro {
    int32_t numero = 0;
    QString descripcion;
    QString origen;
    bool hayError() const { return numero != 0; }
};

// Thrown by a failing step, caught by the procedure's trap.
class ErrorApp : public std::exception {
public:
    explicit ErrorApp(ErrorRegistro e) : reg_(std::move(e)), texto_(reg_.descripcion.toUtf8()) {}
    ErrorApp(int32_t numero, const QString& descripcion, const QString& origen = {})
        : ErrorApp(ErrorRegistro{numero, descripcion, origen}) {}
    const ErrorRegistro& registro() const { return reg_; }
    int32_t numero() const { return reg_.numero; }
    const char* what() const noexcept override { return texto_.constData(); }

private:
    ErrorRegistro reg_;
    QByteArray texto_;
};

// Answer codes a handler returns: 4 repeats the step, 5 goes on, anything else leaves.
enum class Seguir { Siguiente, Salir };

// Shows (and logs) a failing step's error and returns the answer. A procedure's own variant of
// the rule lives in its handler: an error it lets pass answers 5, a retry it refuses answers 3.
using Manejador = std::function<int(const ErrorRegistro&)>;

// Runs `paso`; on ErrorApp asks `manejador` and follows the answer.
// Returns Siguiente when the step succeeded or the answer was 5, Salir otherwise.
Seguir Paso(const std::function<void()>& paso, const Manejador& manejador);

// Runs steps 1 to `n` in order, each under Paso. A step that returns false ends the run there,
// as done. False when the run was left at a failing step.
bool CorrePasos(int n, const std::function<bool(int)>& paso, const Manejador& manejador);
// The same for a list of steps.
bool CorrePasos(const std::vector<std::function<void()>>& pasos, const Manejador& manejador);

// Runs each step, swallowing ErrorApp (for procedures that skip failing statements).
// Returns how many steps failed.
int IgnoraErrores(std::initializer_list<std::function<void()>> pasos);
// Runs one step, swallowing ErrorApp; true when it ran without error.
bool SinError(const std::function<void()>& paso, ErrorRegistro* error = nullptr);

}  // namespace plataforma
