#pragma once
// A PostgreSQL server for tests: a fresh cluster in a temporary folder, listening only on
// 127.0.0.1 on a free port, run as the postgres user when the tests run as root. Stopped
// and removed when the object goes away. One per test program.
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace pruebas {

class ServidorPg {
public:
    ServidorPg();
    ~ServidorPg();
    ServidorPg(const ServidorPg&) = delete;
    ServidorPg& operator=(const ServidorPg&) = delete;

    bool ok() const { return ok_; }
    QString error() const { return error_; }
    int puerto() const { return puerto_; }
    // "Provider=MSDASQL;Driver=…;Server=127.0.0.1;Port=…;Database=…;Uid=postgres;Pwd=;"
    QString cadenaAdo(const QString& base = QStringLiteral("postgres")) const;
    // Ends every other client connection of the server (pg_terminate_backend); how many.
    int TerminaConexiones();

private:
    QTemporaryDir dir_;
    QString datos_;
    QString bin_;
    bool ok_ = false;
    QString error_;
    int puerto_ = 0;
    bool comoPostgres_ = false;
};

// The one server of a test program, started before its first test and stopped after its
// last; `antesDeParar` runs first (to release connections). Call once, at namespace scope.
ServidorPg*& ServidorDelPrograma();
bool RegistraServidorDelPrograma(std::function<void()> antesDeParar = {});

}  // namespace pruebas
