#include "common/StoreResult.h"

StoreResult StoreResult::of(Status status, const QString &file, const QString &tag)
{
    StoreResult result;
    result.status = status;
    result.file = file;
    result.tag = tag;
    return result;
}

StoreResult StoreResult::failed(Status status, const gXml::XmlFailure &failure, const QString &tag,
                                const QString &file)
{
    StoreResult result;
    result.status = status;
    result.file = file;
    result.tag = tag;
    result.error = failure.Message();
    result.kind = failure.kind();
    result.errorNumber = failure.ErrorNumber();
    return result;
}

StoreResult StoreResult::notWritten(const QString &error, const QString &tag, const QString &file)
{
    StoreResult result;
    result.status = Status::NotWritten;
    result.file = file;
    result.tag = tag;
    result.error = error;
    result.errorNumber = 1;
    return result;
}

QString StoreResult::technicalLine() const
{
    return gXml::XmlFailure(kind, errorNumber, error).className() + QStringLiteral(" Error ") +
           QString::number(errorNumber) + QLatin1Char(' ') + tag + QStringLiteral(": ") + error;
}

void gStoreAlert(const StoreResult &result)
{
    if (result.ok() || result.status == StoreResult::Status::NoFile)
        return;
    gXml::gXmlAlert(gXml::XmlFailure(result.kind, result.errorNumber, result.error), result.tag);
}
