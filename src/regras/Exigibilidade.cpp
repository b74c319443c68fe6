#include "Exigibilidade.h"

#include "RegrasValores.h"

namespace regras {

namespace {

// A value as the rule compares it. Composed accents first, so that a letter typed with a
// combining accent is the letter with it.
QString parte(const QString &valor)
{
    QString t = valor.trimmed().normalized(QString::NormalizationForm_C);
    bool soDigitos = !t.isEmpty();
    for (const QChar c : std::as_const(t))
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            soDigitos = false;
            break;
        }
    if (soDigitos) {
        qsizetype zeros = 0;
        while (zeros < t.size() - 1 && t.at(zeros) == QLatin1Char('0'))
            ++zeros;
        return t.mid(zeros);
    }
    return t.toUpper();
}

} // namespace

QString chaveDaExigibilidade(const QString &semestre, const QString &exercicio, const QString &fonteRecurso,
                             const QString &numeroContrato)
{
    // No one types a NUL: no value runs into the next.
    const QChar separador(0);
    const QString fonte = normalizaFonte(fonteRecurso) == QLatin1String("VINCULADO") ? QStringLiteral("VINCULADO")
                                                                                     : QStringLiteral("NÃO VINCULADO");
    return parte(semestre) + separador + parte(exercicio) + separador + fonte + separador + parte(numeroContrato);
}

bool mesmaExigibilidade(const ValoresDaExigibilidade &a, const ValoresDaExigibilidade &b)
{
    return chaveDaExigibilidade(a.semestre, a.exercicio, a.fonteRecurso, a.numeroContrato)
           == chaveDaExigibilidade(b.semestre, b.exercicio, b.fonteRecurso, b.numeroContrato);
}

} // namespace regras
