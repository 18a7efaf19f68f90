#pragma once
// What a backend gives the connection and recordset, and the registry that picks one by the
// connection string's Provider value. Backends report failures by throwing FalloProveedor.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/data/ado/ado.h"
#include "foundation/data/ado/cadena.h"

namespace ado {

// The results of one batch, walked in order.
class Resultado {
public:
    virtual ~Resultado() = default;
    // Diagnostics of the current result when it failed, empty when it ran. A failed result
    // does not end the batch: siguiente() goes on with the next statement.
    virtual QVector<Error> fallo() const = 0;
    // Whether the current result is a rowset.
    virtual bool hayFilas() const = 0;
    virtual const std::vector<Columna>& columnas() const = 0;
    // The next row of the current rowset; false at its end. Throws FalloProveedor.
    virtual bool leeFila(QVector<QVariant>& fila) = 0;
    // Rows affected by the current result, -1 when it gives none.
    virtual int64_t filasAfectadas() const = 0;
    // Moves to the next result; false when the batch has no more.
    virtual bool siguiente() = 0;
    // Drops what is left unread.
    virtual void cancela() = 0;
};

// A result built from rows in memory (schema answers, scripted answers).
class ResultadoEnMemoria : public Resultado {
public:
    struct Parte {
        std::vector<Columna> columnas;  // empty: a count
        std::vector<QVector<QVariant>> filas;
        int64_t afectadas = -1;
        QVector<Error> errores;  // non-empty: this statement failed
    };
    explicit ResultadoEnMemoria(std::vector<Parte> partes) : partes_(std::move(partes)) {}
    QVector<Error> fallo() const override { return i_ < partes_.size() ? partes_[i_].errores : QVector<Error>{}; }
    bool hayFilas() const override { return i_ < partes_.size() && !partes_[i_].columnas.empty(); }
    const std::vector<Columna>& columnas() const override;
    bool leeFila(QVector<QVariant>& fila) override;
    int64_t filasAfectadas() const override { return i_ < partes_.size() ? partes_[i_].afectadas : -1; }
    bool siguiente() override;
    void cancela() override { i_ = partes_.size(); }

private:
    std::vector<Parte> partes_;
    size_t i_ = 0;
    size_t fila_ = 0;
};

enum class Transaccion { Comienza, Confirma, Deshace };

// One open provider connection.
class Sesion {
public:
    virtual ~Sesion() = default;
    // Runs `sql` (a batch) with `parametros` bound to its "?" markers; timeout in seconds
    // (0 = none). Returns positioned on the first result (which may be a failure); throws
    // FalloProveedor only when nothing could run.
    virtual std::unique_ptr<Resultado> ejecuta(const QString& sql, const QVariantList& parametros, int timeout) = 0;
    virtual void transaccion(Transaccion t) = 0;
    // schema: adSchemaTables or adSchemaColumns, with the restrictions of OpenSchema.
    virtual std::unique_ptr<Resultado> esquema(int schema, const QVariantList& restricciones) = 0;
    // Primary key columns of a table, empty when unknown.
    virtual QStringList clavePrimaria(const QString& tabla) = 0;
    // Makes `nombre` the current database.
    virtual void usaBase(const QString& nombre) = 0;
    // Identifier quoting for statements the layer writes itself.
    virtual QString citaIdentificador(const QString& nombre) const;
    virtual QString origen() const = 0;
};

class Proveedor {
public:
    virtual ~Proveedor() = default;
    // usuario/clave: the Open arguments (only fill in what the string lacks).
    // loginTimeout in seconds.
    virtual std::unique_ptr<Sesion> conecta(const CadenaConexion& cadena, const QString& usuario, const QString& clave,
                                            int loginTimeout) = 0;
};

// How the values of a column of a given type are read: one answer for both backends, which
// then read each kind their own way (SQLite, for one, keeps dates as text).
enum class Lectura : uint8_t { Texto, Binario, Entero, Entero64, Logico, Real, Fecha, FechaHora };

constexpr Lectura LecturaDe(int tipo) {
    switch (tipo) {
    case adSmallInt:
    case adInteger:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt: return Lectura::Entero;
    case adBigInt:
    case adUnsignedInt:
    case adUnsignedBigInt: return Lectura::Entero64;
    case adBoolean: return Lectura::Logico;
    case adSingle:
    case adDouble:
    case adCurrency:
    case adNumeric:
    case adDecimal: return Lectura::Real;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary: return Lectura::Binario;
    case adDBDate: return Lectura::Fecha;
    case adDate:
    case adDBTimeStamp: return Lectura::FechaHora;
    default: return Lectura::Texto;
    }
}

// A date, with or without its time.
constexpr bool EsFecha(Lectura l) { return l == Lectura::Fecha || l == Lectura::FechaHora; }

// A parameter bound as text: dates in the forms the files and servers read back as dates.
QString TextoDeParametro(const QVariant& v);

// "dbo.[Mi Tabla]" → "Mi Tabla": the last part of a dotted name, without brackets or quotes.
QString NombreSinComillas(QString nombre);

// Registers `proveedor` under `nombre` (ignoring case; "X" also answers "X.<version>",
// and a trailing "*" matches any continuation). Later registrations win over earlier ones
// and over the built-in providers. Returns an id for QuitaProveedor.
int RegistraProveedor(const QString& nombre, std::shared_ptr<Proveedor> proveedor);
void QuitaProveedor(int id);
// The provider for a Provider value; null when none is installed for it.
std::shared_ptr<Proveedor> BuscaProveedor(const QString& nombre);

}  // namespace ado
