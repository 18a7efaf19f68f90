// A SOAP wait that the program's quitting ends from outside gives no answer.
#include "certificate/wsfe/soap.h"
#include "tests/support/servidor_mudo.h"

#include <gtest/gtest.h>

TEST(SalidaDelPrograma, RespuestaSoapCortadaNoLlega) {
    pruebas::ServidorMudo servidor("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<soap:Envelope");
    wsfe::RespuestaHttp r;
    pruebas::EjecutaYSalDespues(500, [&] {
        r = wsfe::PostSoap(servidor.url(QStringLiteral("/wsfev1/service.asmx")), "\"accion\"", "<x/>", {});
    });
    EXPECT_FALSE(r.llego);
    EXPECT_FALSE(r.error.isEmpty());
}
