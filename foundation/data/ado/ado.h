#pragma once
// Connection, recordset, fields and errors with the behaviour the data-access class relies on.
// Failing operations throw plataforma::ErrorApp with the number, description and source the
// old data objects raised; provider failures also replace the connection's Errors.
#include <QAnyStringView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <memory>

#include "foundation/data/ado/errores_ado.h"

namespace ado {

enum CursorTypeEnum {
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3
};
enum LockTypeEnum {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4
};
enum CursorLocationEnum { adUseServer = 2, adUseClient = 3 };
enum ObjectStateEnum { adStateClosed = 0, adStateOpen = 1 };
enum SchemaEnum { adSchemaColumns = 4, adSchemaTables = 20 };
enum EditModeEnum { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2 };

// Type codes as the old data objects reported them.
enum DataTypeEnum {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adBoolean = 11,
    adVariant = 12,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adFileTime = 64,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adDBFileTime = 137,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205
};

// A field's Null: a valid QVariant that is null (an invalid QVariant is Empty).
inline QVariant Nulo() { return QVariant::fromValue(nullptr); }

class Connection;
class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;
using ConnectionPtr = std::shared_ptr<Connection>;

// One provider diagnostic.
struct Error {
    int32_t Number = 0;
    QString Description;
    QString Source;
    QString SQLState;
    int32_t NativeError = 0;
};

// The connection's provider errors: replaced by a failing provider operation, kept by success.
class Errors {
public:
    int Count() const { return lista_.size(); }
    // Index out of range raises 3265.
    const Error& Item(int indice) const;
    const Error& operator[](int indice) const { return Item(indice); }
    void Clear() { lista_.clear(); }
    // Used by the layer itself.
    void Reemplaza(QVector<Error> nuevos) { lista_ = std::move(nuevos); }

private:
    QVector<Error> lista_;
};

// Description of one column of a result, filled by the backend.
struct Columna {
    QString nombre;
    int tipo = adVariant;  // DataTypeEnum
    int32_t tamano = 0;    // DefinedSize
    int precision = 0;
    int escala = 0;
    bool admiteNulos = true;
};

struct RecordsetDatos;

// A handle to one column of a recordset; valid while the recordset is open.
class Field {
public:
    QString Name() const;
    int Type() const;
    int32_t DefinedSize() const;
    int Precision() const;
    int NumericScale() const;
    // Null is a valid null QVariant. At BOF/EOF raises 3021.
    QVariant Value() const;
    // Starts an edit of the current row, or fills the row added by AddNew.
    void setValue(const QVariant& valor);
    Field& operator=(const QVariant& valor) {
        setValue(valor);
        return *this;
    }
    operator QVariant() const { return Value(); }

private:
    friend class Fields;
    Field(RecordsetDatos* rs, int indice) : rs_(rs), indice_(indice) {}
    RecordsetDatos* rs_;
    int indice_;
};

class Fields {
public:
    int Count() const;
    // By name ignoring case, or by index; unknown raises 3265.
    // Names are views (QString, Latin-1 or UTF-8 text): a lookup per row allocates nothing.
    Field Item(int indice) const;
    Field Item(QAnyStringView nombre) const;
    Field operator[](int indice) const { return Item(indice); }
    Field operator[](QAnyStringView nombre) const { return Item(nombre); }
    // -1 when absent.
    int IndiceDe(QAnyStringView nombre) const;

private:
    friend class Recordset;
    explicit Fields(RecordsetDatos* rs) : rs_(rs) {}
    RecordsetDatos* rs_;
    // Fields are mostly read in column order: the one after the last found is tried first.
    mutable int pista_ = 0;
};

class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // A statement that returns no rowset leaves the recordset closed. A missing connection
    // uses ActiveConnection; a closed or missing one raises 3709; an open recordset 3705.
    // Forward-only read-only recordsets read their rows as they move (MoveFirst only while on
    // the first row; MoveLast reads the rest into memory); others read all at open.
    void Open(const QString& source, Connection* activeConnection = nullptr, int cursorType = adOpenUnspecified,
              int lockType = adLockUnspecified, int options = -1);
    // 3704 when closed, 3219 while an edit is pending.
    void Close();
    int State() const;

    bool BOF() const;   // 3704 when closed
    bool EOF_() const;  // 3704 when closed
    bool Bof() const { return BOF(); }
    bool Eof() const { return EOF_(); }
    void MoveNext();
    void MoveFirst();
    void MovePrevious();
    void MoveLast();
    // The number of rows once they are all in memory (rows read at open, or a forward-only
    // recordset moved to its last row from its first); -1 while rows are still being read.
    long RecordCount() const;
    // The rows from the current one to the end (each a list of the field values); ends at EOF.
    QVector<QVector<QVariant>> GetRows();

    ado::Fields& Fields();
    Field Fields(int indice) { return Fields().Item(indice); }
    Field Fields(QAnyStringView nombre) { return Fields().Item(nombre); }

    // Updatable single-table recordsets (lock other than read-only): the new or changed row
    // is written by Update with bound parameters.
    void AddNew();
    void Update();
    void CancelUpdate();
    int EditMode() const;

    int CursorType() const;
    void setCursorType(int tipo);  // 3705 while open
    int LockType() const;
    void setLockType(int tipo);  // 3705 while open
    int CursorLocation() const;
    void setCursorLocation(int ubicacion);  // 2 or 3, else 3001
    Connection* ActiveConnection() const;
    void setActiveConnection(Connection* conexion);
    QString Source() const;

    // Used by the layer: whether rows are still read from the provider.
    bool LeeEnFlujo() const;

private:
    friend class Connection;
    friend class Field;
    std::unique_ptr<RecordsetDatos> d_;
    ado::Fields campos_;
};

struct ConexionDatos;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // 3705 when open. Clears Errors first; a provider failure replaces them and raises the
    // first one's number. The string's own user and password win over the arguments, which
    // only fill in missing ones. Unknown or absent provider: 3706 with Errors empty.
    void Open(const QString& connectionString = {}, const QString& userId = {}, const QString& password = {},
              int options = -1);
    void Close();  // 3704 when closed
    int State() const;

    QString ConnectionString() const;                 // as given to the last Open, even a failed one
    void setConnectionString(const QString& cadena);  // 3705 while open
    QString Provider() const;                         // the string's Provider value
    int CursorLocation() const;
    void setCursorLocation(int ubicacion);  // 2 or 3, else 3001
    // Seconds a statement may run (30 at first; 0: no limit). A busy SQLite file is waited on
    // as long, or 5 seconds when there is no limit.
    int CommandTimeout() const;
    void setCommandTimeout(int segundos);
    int ConnectionTimeout() const;
    void setConnectionTimeout(int segundos);
    QString DefaultDatabase() const;
    void setDefaultDatabase(const QString& nombre);  // closed: 3704

    ado::Errors& Errors();
    const ado::Errors& Errors() const;

    // Runs the whole batch; the first rowset (if any) is returned open, otherwise the returned
    // recordset is closed. recordsAffected gets the first count the batch gives.
    RecordsetPtr Execute(const QString& commandText, int32_t* recordsAffected = nullptr, int options = -1);
    // One transaction at a time: BeginTrans while one is open does nothing (a nested caller gets
    // no error and joins it), and the first commit or rollback ends it. Ending none does nothing.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    // adSchemaTables: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE, …
    // adSchemaColumns: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME,
    // CHARACTER_MAXIMUM_LENGTH, ORDINAL_POSITION, IS_NULLABLE, … (DATA_TYPE is the driver's
    // SQL type number). Restrictions: catalog, schema, table (, column); empty or missing = none.
    // A file database has no catalog: its catalog restriction is ignored.
    RecordsetPtr OpenSchema(int schema, const QVariantList& restrictions = {});

    // Used by the layer.
    ConexionDatos& datos() { return *d_; }

private:
    std::unique_ptr<ConexionDatos> d_;
};

}  // namespace ado
