// Registration of the module in the host databases: the list file, the menu statement, the
// rows written on real SQLite files, and the search for the host's executable.
#include "configuracion.h"
#include "foundation/common/utilidades.h"
#include "foundation/data/ado/proveedor.h"
#include "foundation/data/db_dll.h"
#include "installer/FrmInstaladorExe.h"
#include "installer/bases_txt.h"
#include "platform/rutas.h"
#include "platform/texto.h"
#include "tests/support/apoyo.h"
#include "tests/support/sqlite_prueba.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string_view>
#include <sys/stat.h>

using pruebas::MensajesGrabados;

namespace {

// ---- The host's SQL Server on SQLite files ----
// The host statements' "IF NOT EXISTS (SELECT …) INSERT INTO T (…) VALUES (…)", one per line,
// written as SQLite's "INSERT INTO T (…) SELECT … WHERE NOT EXISTS (SELECT …)", each run on
// its own; any other statement passes as it is.
QString ComoSqlite(const QString& linea) {
    // Capture 1 is the guard's SELECT, cut lazily at the first ") " after it. Capture 2 is "INSERT
    // INTO" with the table and its column list, which has no blanks. Capture 3 is everything
    // between "VALUES (" and the line's last ")". For kMenu these give "SELECT * FROM TA_MENU
    // WHERE CLAVE='D6001' AND TITULO='D60' AND MENU='ORVO'", "INSERT INTO TA_MENU (MENU,…,ORDEN)"
    // and "'ORVO','D60',…,'D6001'".
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*IF NOT EXISTS \((SELECT .*?)\) (INSERT INTO \w+ ?\([\w,]+\)) VALUES ?\((.*)\)\s*$)"));
    const auto m = re.match(linea);
    // A line without the guard, such as an UPDATE or a CREATE, is handed back unchanged so SQLite
    // runs it as written.
    if (!m.hasMatch()) return linea;
    return m.captured(2) + QStringLiteral(" SELECT ") + m.captured(3) + QStringLiteral(" WHERE NOT EXISTS (") +
           m.captured(1) + u')';
}

// Wraps a real SQLite session and rewrites only the host's guarded inserts. Every other call, and
// any statement without the guard, goes straight to the wrapped session.
class SesionHost : public ado::Sesion {
public:
    explicit SesionHost(std::unique_ptr<ado::Sesion> s) : s_(std::move(s)) {}
    std::unique_ptr<ado::Resultado> ejecuta(const QString& sql, const QVariantList& p, int t) override {
        // The check is on the whole text. One guarded line sends every line of the statement
        // through the split path, and that path runs them without the caller's parameters.
        if (!sql.contains(QLatin1String("IF NOT EXISTS"))) return s_->ejecuta(sql, p, t);
        std::vector<ado::ResultadoEnMemoria::Parte> partes;
        for (const QString& linea : plataforma::DivideLineas(sql)) {
            // Blank lines between statements would run as empty SQL, so they are skipped.
            if (linea.trimmed().isEmpty()) continue;
            auto r = s_->ejecuta(ComoSqlite(linea), {}, t);
            // The body runs once even when there is no further result, so each line adds at least
            // one part holding its error text and affected-row count.
            do {
                ado::ResultadoEnMemoria::Parte parte;
                parte.errores = r->fallo();
                parte.afectadas = r->filasAfectadas();
                partes.push_back(parte);
            } while (r->siguiente());
        }
        // The caller gets one result whose parts follow the lines in order. It can read per
        // statement which insert failed or added nothing.
        return std::make_unique<ado::ResultadoEnMemoria>(std::move(partes));
    }
    // The rest of the interface is forwarded untouched.
    void transaccion(ado::Transaccion t) override { s_->transaccion(t); }
    std::unique_ptr<ado::Resultado> esquema(int e, const QVariantList& r) override { return s_->esquema(e, r); }
    QStringList clavePrimaria(const QString& t) override { return s_->clavePrimaria(t); }
    void usaBase(const QString& n) override { s_->usaBase(n); }
    QString citaIdentificador(const QString& n) const override { return s_->citaIdentificador(n); }
    QString origen() const override { return s_->origen(); }

private:
    std::unique_ptr<ado::Sesion> s_;
};

// "SQLOLEDB": the database named in the string is an SQLite file. Records what it was given.
class ProveedorHost : public ado::Proveedor {
public:
    std::unique_ptr<ado::Sesion> conecta(const ado::CadenaConexion& c, const QString& u, const QString& k,
                                         int limite) override {
        // Server, Database, UId and Pwd are recorded before anything is opened. A record whose
        // file cannot be opened still adds an entry, so entries match the bases list one for one.
        conexiones << QStringList{c.valor("Server"), c.valor("Database"), c.valor("UId"), c.valor("Pwd")};
        ado::CadenaConexion jet;
        jet.fija(QStringLiteral("Provider"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
        // Only the Database value is kept. Server and credentials reach the test through
        // conexiones alone.
        jet.fija(QStringLiteral("Data Source"), c.valor("Database"));
        return std::make_unique<SesionHost>(
            ado::BuscaProveedor(QStringLiteral("Microsoft.Jet.OLEDB.4.0"))->conecta(jet, u, k, limite));
    }
    // One entry per conecta call, in call order. The tests assert on positions in this list.
    QList<QStringList> conexiones;
};

// The three host tables have no keys or unique constraints. A second run leaves no duplicates only
// because of the NOT EXISTS guard.
const char* kEsquemaHost = R"(
CREATE TABLE TA_MENU (MENU VARCHAR(10), TITULO VARCHAR(10), CLAVE VARCHAR(10), NOMBRE VARCHAR(50), IMAGEN VARCHAR(20),
                      PROCESO VARCHAR(40), HABILITADO INTEGER, ORDEN VARCHAR(10));
CREATE TABLE TA_USUARIOS (Nombre VARCHAR(30), SISTEMA VARCHAR(10), Administrador VARCHAR(5));
CREATE TABLE TA_TAREAS (USUARIO VARCHAR(30), SISTEMA VARCHAR(10), TAREA VARCHAR(10));
)";

void CreaBase(const QString& ruta, const QString& extra) {
    // extra runs after the schema. It can fill TA_USUARIOS or drop a table, as the database
    // without a menu does.
    pruebas::EjecutaSqlite(ruta, QString::fromUtf8(kEsquemaHost) + extra);
}

// The rows of a query, each as "a|b|c", in order.
QStringList Filas(const QString& ruta, const char* sql) {
    return pruebas::FilasSqlite(ruta, QString::fromUtf8(sql), QString());
}

// The exact text GeneraInsertMenu must give for MODVENTAS01.EXE. Its code, D6001, also comes back
// through the out parameter.
const QString kMenu = QStringLiteral(
    "IF NOT EXISTS (SELECT * FROM TA_MENU WHERE CLAVE='D6001' AND TITULO='D60' AND MENU='ORVO') INSERT INTO TA_MENU "
    "(MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,HABILITADO,ORDEN) VALUES "
    "('ORVO','D60','D6001','Carga de Comprobantes','Factura','SHELL:MODVENTAS01',1,'D6001')");

class Registro : public ::testing::Test {
protected:
    void SetUp() override {
        // The bases list is written under "programa", which SetUp makes the program folder, so the
        // wizard looks for it there.
        QDir(dir.path()).mkpath(QStringLiteral("programa"));
        plataforma::FijaCarpetaPrograma(ruta("programa"));
        // The id is kept because TearDown needs it to remove this provider again.
        id = ado::RegistraProveedor(QStringLiteral("SQLOLEDB"), proveedor);
        // Errors are logged inside the temporary folder.
        gDB().gLogErr = ruta("errores.log");
        // The module name the wizard registers. GeneraInsertMenu only knows MODVENTAS01, so tests
        // that change this name see nothing done.
        ventana.NombreExe = QStringLiteral("modventas01.exe");
    }
    void TearDown() override {
        // The provider is removed, and the global databases released, before the members are
        // destroyed and the temporary folder removed.
        ado::QuitaProveedor(id);
        LiberaBasesGlobales();
    }
    QString ruta(const QString& r) const { return dir.path() + u'/' + r; }
    // An ASSERT inside this helper only returns from the helper. The failure still marks the test.
    void EscribeBases(const QString& nombre, const QString& texto) const {
        ASSERT_TRUE(pruebas::EscribeBytes(ruta("programa/") + nombre, texto.toUtf8()));
    }
    QTemporaryDir dir;
    // Shared, so the test keeps reading conexiones after handing the provider to the registry.
    std::shared_ptr<ProveedorHost> proveedor = std::make_shared<ProveedorHost>();
    int id = 0;
    FrmInstaladorExe ventana;
    // Built with the other members, so it exists before SetUp changes the program folder.
    pruebas::Restaura programa_{plataforma::FijaCarpetaPrograma};
};

}  // namespace

TEST(ListaDeBases, Registros) {
    using R = QList<QStringList>;
    const QStringList uno = {"a", "DB", "sa", "4F", "tcp/SRV:1433"};
    struct Caso {
        const char* nombre;
        QString texto;
        R esperado;
    };
    // Fields are counted across lines and grouped five at a time. One line can hold two records
    // and five lines one record. Quotes protect commas, and an unclosed quote ends at the end of
    // the text.
    const QList<Caso> casos = {
        {"una linea", "\"a\",\"DB\",\"sa\",\"4F\",\"tcp/SRV:1433\"\r\n", {uno}},
        {"coma entre comillas", "\"a,b\",\"DB\",\"sa\",\"4F\",\"x\"", {{"a,b", "DB", "sa", "4F", "x"}}},
        {"sin comillas con blancos", "  a  ,\tDB ,sa,4F,  tcp/SRV:1433  \n", {uno}},
        {"cinco lineas", "a\nDB\nsa\n4F\ntcp/SRV:1433\n", {uno}},
        {"dos registros en una linea", "a,DB,sa,4F,tcp/SRV:1433,b,X,Y,Z,W\r\n", {uno, {"b", "X", "Y", "Z", "W"}}},
        {"solo CR", "a,DB,sa,4F,tcp/SRV:1433\rb,X,Y,Z,W\r", {uno, {"b", "X", "Y", "Z", "W"}}},
        {"campo vacio y linea en blanco", "a,,sa\n\n,x\n", {{"a", "", "sa", "", ""}}},
        {"texto tras la comilla de cierre", "\"a\"zz,\"DB\" ,sa,4F,tcp/SRV:1433", {uno}},
        {"registro final incompleto", "a,DB,sa,4F,tcp/SRV:1433\r\n\r\n", {uno}},
        {"comilla sin cerrar", "a,DB,sa,4F,\"tcp/SRV", {{"a", "DB", "sa", "4F", "tcp/SRV"}}},
        {"vacio", "", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(instalador::LeeRegistrosBases(c.texto), c.esperado);
    }
    // Random text: always whole records of five fields, never more text than was read.
    QRandomGenerator azar(11);
    // Only characters the parser treats specially, plus two letters, so quoting, separators and
    // line ends mix freely.
    const QString alfabeto = QStringLiteral("ab ,\"\r\n\t");
    for (int i = 0; i < 2000; ++i) {
        QString t;
        // Texts of 0 to 199 characters, the empty text included.
        const int n = azar.bounded(200);
        for (int k = 0; k < n; ++k) t += alfabeto[azar.bounded(alfabeto.size())];
        qsizetype total = 0;
        for (const QStringList& r : instalador::LeeRegistrosBases(t)) {
            ASSERT_EQ(r.size(), 5);
            for (const QString& f : r) total += f.size();
        }
        // Fields are cut out of the input with quotes, blanks and separators dropped. Their total
        // length can never exceed the text read.
        ASSERT_LE(total, t.size());
    }
}

TEST_F(Registro, SentenciaDelMenu) {
    QString codigo = QStringLiteral("sin cambio");
    // The executable name is compared case-insensitively, as the mixed-case call below shows.
    EXPECT_EQ(ventana.GeneraInsertMenu(QStringLiteral("MODVENTAS01.EXE"), codigo), kMenu);
    EXPECT_EQ(codigo, QStringLiteral("D6001"));
    codigo = QStringLiteral("sin cambio");
    EXPECT_EQ(ventana.GeneraInsertMenu(QStringLiteral("ModVentas01.Exe"), codigo), kMenu);
    codigo = QStringLiteral("sin cambio");
    EXPECT_EQ(ventana.GeneraInsertMenu(QStringLiteral("OTRO.EXE"), codigo), QString());
    // For an unknown module the statement is empty and the code keeps whatever it held.
    EXPECT_EQ(codigo, QStringLiteral("sin cambio"));
}

TEST_F(Registro, InsertaUnaVezEnCadaBase) {
    // The expected tasks show what the rows test. "  Ana " is stored trimmed as Ana, and D''Angelo
    // becomes D'Angelo, so the quote survives into the task insert. Both administrator flags give
    // tasks, and the OTRO user gives none.
    const QString ventas = QStringLiteral(
        "INSERT INTO TA_USUARIOS VALUES ('  Ana ', 'KX555RT', '1'), "
        "('D''Angelo', 'KX555RT', '0'), ('Otro', 'OTRO', '1');");
    CreaBase(ruta("uno.db"), ventas);
    // Without TA_MENU the menu insert fails on this database, but its tasks are still expected.
    CreaBase(ruta("sinmenu.db"), ventas + QStringLiteral("DROP TABLE TA_MENU;"));
    CreaBase(ruta("dos.db"), QStringLiteral("INSERT INTO TA_USUARIOS VALUES ('ana', 'OTRO', '1');"));
    // The list carries the password encoded, and the provider must receive "clave ñ" decoded.
    const QString clave = gTarnel2Utilidades().CodificaTexto(QStringLiteral("clave ñ"));
    // The list in another spelling; a database that cannot be opened in the middle.
    EscribeBases(QStringLiteral("bases.TXT"),
                 QStringLiteral("\"1\",\"%1\",\"Ana\",\"%2\",\"tcp/SRV1:1433\"\r\n"
                                "\"2\",\"%3\",\"sa\",\"\",\"SRV2\"\r\n"
                                "\"3\",\"%4\",\"sa\",\"\",\"SRV3\"\r\n"
                                "\"4\",\"%5\",\"x\",\"plana\",\"np/SRV4\"\r\n")
                     .arg(ruta("uno.db"), clave, ruta("sinmenu.db"), ruta("falta/no.db"), ruta("dos.db")));
    // The global connection is already open on dos.db before the run starts.
    gDB().gCnn().Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + ruta("dos.db"));
    MensajesGrabados m(7);  // No to retrying the connection
    ventana.AutorizaEInserta();
    // The system path reported is the program folder SetUp fixed.
    EXPECT_EQ(ventana.RutaSistema(), ruta("programa"));

    const char* menu = "SELECT MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,HABILITADO,ORDEN FROM TA_MENU";
    const char* tareas = "SELECT USUARIO,SISTEMA,TAREA FROM TA_TAREAS ORDER BY rowid";
    const QStringList filaMenu = {"ORVO|D60|D6001|Carga de Comprobantes|Factura|SHELL:MODVENTAS01|1|D6001"};
    const QStringList filasTareas = {"Ana|KX555RT|D6001", "D'Angelo|KX555RT|D6001"};
    EXPECT_EQ(Filas(ruta("uno.db"), menu), filaMenu);
    EXPECT_EQ(Filas(ruta("uno.db"), tareas), filasTareas);
    EXPECT_EQ(Filas(ruta("sinmenu.db"), tareas), filasTareas);  // the failed menu does not stop the tasks
    EXPECT_EQ(Filas(ruta("dos.db"), menu), filaMenu);           // no users of the system: the menu only
    EXPECT_EQ(Filas(ruta("dos.db"), tareas), QStringList());
    // The failed open of the third record must not create its file.
    EXPECT_FALSE(QFileInfo::exists(ruta("falta/no.db")));

    // The settings of each record, the password decoded, the server without prefix or port.
    ASSERT_EQ(proveedor->conexiones.size(), 4);
    // "tcp/SRV1:1433" gives SRV1: the protocol prefix and the port are both removed.
    EXPECT_EQ(proveedor->conexiones[0], (QStringList{"SRV1", ruta("uno.db"), "Ana", "clave ñ"}));
    // Index 2 is the unopenable third record. It was still connected to, and its plain "SRV3"
    // passes as it is.
    EXPECT_EQ(proveedor->conexiones[2].value(0), QStringLiteral("SRV3"));
    // "np/SRV4" loses its prefix the same way.
    EXPECT_EQ(proveedor->conexiones[3], (QStringList{"SRV4", ruta("dos.db"), "x", "plana"}));

    // One box for the missing menu table, one for the database that did not open; no error
    // repeated for the databases after them.
    QStringList titulos;
    for (const pruebas::Mensaje& x : m.lista()) titulos << x.titulo;
    EXPECT_EQ(titulos.count(QStringLiteral("ERROR")), 1) << m.textos().join(" / ").toStdString();
    EXPECT_EQ(m.lista().size(), 2) << m.textos().join(" / ").toStdString();
    // The list is read in order. The first box is the menu failure on the second record, before
    // the third record fails to open.
    EXPECT_EQ(m.lista()[0].titulo, QStringLiteral("ERROR"));
    EXPECT_EQ(m.lista()[0].estilo, 16);
    EXPECT_EQ(gDB().gDBName, ruta("dos.db"));  // left on the last database that opened
    EXPECT_TRUE(gDB().gOpenFlag);

    // A second run inserts nothing.
    MensajesGrabados m2(7);
    ventana.AutorizaEInserta();
    // Each NOT EXISTS guard finds its row already there, so every table reads exactly as after the
    // first run.
    EXPECT_EQ(Filas(ruta("uno.db"), menu), filaMenu);
    EXPECT_EQ(Filas(ruta("uno.db"), tareas), filasTareas);
    EXPECT_EQ(Filas(ruta("dos.db"), menu), filaMenu);
    EXPECT_EQ(Filas(ruta("sinmenu.db"), tareas), filasTareas);
}

TEST_F(Registro, OtroModuloNoTocaNada) {
    CreaBase(ruta("uno.db"), QStringLiteral("INSERT INTO TA_USUARIOS VALUES ('Ana', 'KX555RT', '1');"));
    // An unquoted list with an empty password field, named with yet another spelling.
    EscribeBases(QStringLiteral("BASES.txt"), QStringLiteral("1,%1,sa,,SRV\r\n").arg(ruta("uno.db")));
    ventana.NombreExe = QStringLiteral("OTRO.EXE");
    MensajesGrabados m;
    ventana.AutorizaEInserta();
    // With another module nothing is connected to, nothing is reported and no menu row appears.
    EXPECT_TRUE(proveedor->conexiones.isEmpty());
    EXPECT_TRUE(m.lista().isEmpty());
    EXPECT_EQ(Filas(ruta("uno.db"), "SELECT * FROM TA_MENU"), QStringList());
}

TEST_F(Registro, SinListaOListaVacia) {
    MensajesGrabados m;
    ventana.AutorizaEInserta();
    ASSERT_EQ(m.lista().size(), 1);
    // The support number comes from CFG_TELEFONO_SOPORTE, joined to the literal at compile time.
    EXPECT_EQ(m.lista()[0].texto,
              QStringLiteral("No existe el archivo de bases. No se puede continuar.\r\nComuniquese con Orvo Dravik "
                             "(" CFG_TELEFONO_SOPORTE ")"));
    // The number comes without parentheses of its own.
    EXPECT_FALSE(m.lista()[0].texto.contains(QStringLiteral("((")));
    EXPECT_EQ(m.lista()[0].titulo, QStringLiteral("Aviso al Operador"));
    EXPECT_EQ(m.lista()[0].estilo, 16);
    EXPECT_TRUE(proveedor->conexiones.isEmpty());

    // An empty list is no error. There is nothing to register and nothing to report.
    EscribeBases(QStringLiteral("BASES.txt"), QString());
    MensajesGrabados m2;
    ventana.AutorizaEInserta();
    EXPECT_TRUE(m2.lista().isEmpty());
    EXPECT_TRUE(proveedor->conexiones.isEmpty());

    // Not a list: refused without reading it.
    EscribeBases(QStringLiteral("BASES.txt"), QString(2 * 1024 * 1024, u','));
    MensajesGrabados m3;
    ventana.AutorizaEInserta();
    ASSERT_EQ(m3.lista().size(), 1);
    EXPECT_TRUE(m3.lista()[0].texto.startsWith(QStringLiteral("El archivo de bases ")))
        << m3.lista()[0].texto.toStdString();
    EXPECT_TRUE(proveedor->conexiones.isEmpty());

    // A list that is a device or a pipe: refused at once, not read for ever.
    const QString lista = ruta("programa/BASES.txt");
    for (const char* caso : {"dispositivo", "tuberia"}) {
        SCOPED_TRACE(caso);
        QFile::remove(lista);
        if (caso == std::string_view("dispositivo")) {
            // A link to /dev/zero would give bytes without end if it were read.
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), lista));
        } else {
            // A FIFO with no writer: a blocking open for reading waits until someone opens it to
            // write.
            ASSERT_EQ(::mkfifo(QFile::encodeName(lista).constData(), 0600), 0);
        }
        MensajesGrabados m4;
        ventana.AutorizaEInserta();
        ASSERT_EQ(m4.lista().size(), 1);
        EXPECT_TRUE(m4.lista()[0].texto.startsWith(QStringLiteral("El archivo de bases ")));
        EXPECT_TRUE(proveedor->conexiones.isEmpty());
    }
}

TEST_F(Registro, ExisteCNMiraLaPrimeraEntradaDeLaCarpeta) {
    QDir(ruta("busca/a")).mkpath(".");
    QDir(ruta("busca/b")).mkpath(".");
    // The search folder holds a and b, both empty at first.
    FrmInstaladorExe::FijaCarpetaBusquedaCN(ruta("busca"));
    pruebas::Restaura busqueda(FrmInstaladorExe::FijaCarpetaBusquedaCN);
    QString r = QStringLiteral("antes");
    EXPECT_FALSE(ventana.ExisteCN(r));
    // With no KX555RT.EXE found, the out parameter keeps its old value.
    EXPECT_EQ(r, QStringLiteral("antes"));
    pruebas::EscribeBytes(ruta("busca/a/KX555RT.EXE"), "x");
    EXPECT_TRUE(ventana.ExisteCN(r));
    // Compared after cleanPath, so a trailing separator or a doubled slash in the result does not
    // matter.
    EXPECT_EQ(QDir::cleanPath(r), ruta("busca/a"));
}
