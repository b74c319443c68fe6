// The documents list of a court whose database is on a PostgreSQL server: read page by page in
// every column's order, both ways, it gives the documents in the order the SQLCipher file
// gives them. Runs under the test command's throwaway server (PRAVEL_TESTE_POSTGRES).
#include "support/Apoio.h"
#include "support/EsquemaNoServidor.h"
#include "support/PastaTeste.h"

#include "registers/ModeloDocumentos.h"
#include "store/Esquema.h"

#include <QDate>

#include <gtest/gtest.h>

TEST(DocumentosNoServidor, MesmaOrdemQueNoArquivoEmCadaColuna)
{
    if (qEnvironmentVariableIsEmpty("PRAVEL_TESTE_POSTGRES"))
        GTEST_SKIP() << teste::MotivoSemServidor;
    teste::EsquemaNoServidor esquema;
    auto servidor = esquema.abre();
    PastaTeste pasta;
    auto arquivo = pasta.abrePrincipal();

    for (store::Banco *b : {static_cast<store::Banco *>(arquivo.get()), static_cast<store::Banco *>(servidor.get())}) {
        b->executa("INSERT INTO Orgao VALUES (1, 'PREFEITURA', NULL)");
        b->executa("INSERT INTO Contrato VALUES (7, 1, '1', '2026', '1', 'VINCULADO')");
        teste::documentosParaOrdenar(*b);
    }
    store::garanteEsquema(*arquivo);   // the keys of order, as the program's opening makes them
    ASSERT_TRUE(store::chavesCompletas(*arquivo));

    ModeloDocumentos doArquivo, doServidor;
    doArquivo.carrega(*arquivo, 7, 1);
    doServidor.carrega(*servidor, 7, 1);
    for (const int coluna : {ModeloDocumentos::DataVencimento, ModeloDocumentos::Fornecedor, ModeloDocumentos::DataPagamento,
                             ModeloDocumentos::Valor, ModeloDocumentos::NumeroParcelas, ModeloDocumentos::NumeroDocumento}) {
        for (const auto sentido : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(testing::Message() << "coluna " << coluna << (sentido == Qt::AscendingOrder ? " ASC" : " DESC"));
            QVector<qint64> lidos[2];
            ModeloDocumentos *modelos[2] = {&doArquivo, &doServidor};
            for (int k = 0; k < 2; ++k) {
                modelos[k]->sort(coluna, sentido);
                while (modelos[k]->canFetchMore({}))
                    modelos[k]->fetchMore({});
                for (int i = 0; i < modelos[k]->rowCount(); ++i)
                    lidos[k] << modelos[k]->documento(i).numeroItem;
            }
            ASSERT_EQ(lidos[0].size(), 700);
            EXPECT_EQ(lidos[1], lidos[0]);
            // A document found again by its place in that order, as the document window does.
            for (int linha : {0, 350, 699}) {
                doServidor.sort(coluna, sentido);
                EXPECT_EQ(doServidor.linhaDoId(doServidor.idDoItem(lidos[0][linha])), linha);
            }
        }
    }
}
