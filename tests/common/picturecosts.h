#pragma once

// What loading one picture costs, measured by the picturecost program in a process of its own:
// the test that includes this defines SORVANE_PICTURE_COST as its path.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

// What loading one picture cost, measured in a process of its own.
struct Cost {
    qint64 processorMs = 0;
    qint64 addedKib = 0;
    QString outcome;
    qint64 readCalls = 0;
    // What the process holds after the load more than before it.
    qint64 residentKib = 0;
    QString report;
};

inline Cost costOf(const QString& file, const QString& warmUp)
{
    QProcess process;
    process.start(QStringLiteral(SORVANE_PICTURE_COST), { file, warmUp });
    Cost cost;
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        cost.report = QStringLiteral("the cost of loading %1 could not be measured").arg(file);
        return cost;
    }
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 6) {
        cost.report = QStringLiteral("the cost of loading %1 was not printed").arg(file);
        return cost;
    }
    cost.processorMs = figures[0].toLongLong();
    cost.addedKib = figures[2].toLongLong();
    cost.outcome = QString::fromLatin1(figures[3]);
    cost.readCalls = figures[4].toLongLong();
    cost.residentKib = figures[5].toLongLong();
    cost.report = QStringLiteral(
        "%1 ms of processor time (%2 ms in all), %3 KiB more memory, %4, %5 reads, %6 KiB left resident")
                      .arg(cost.processorMs)
                      .arg(QString::fromLatin1(figures[1]))
                      .arg(cost.addedKib)
                      .arg(cost.outcome)
                      .arg(cost.readCalls)
                      .arg(cost.residentKib);
    return cost;
}
