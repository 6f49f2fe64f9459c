// DimensionCount, PropertyTypeValues, AccuracyStatement, LoadTolerances per TPropertyKind.
#include "search/PropertyTolerances.h"

#include "catalog/Query.h"
#include "search/SearchText.h"
#include "core/Translation.h"

int DimensionCount(TPropertyKind kind)
{
    switch (kind) {
    case TPropertyKind::CvJoint:
    case TPropertyKind::BrakePad:
        return 3;
    case TPropertyKind::ArmBush:
    case TPropertyKind::Bearing:
        return 4;
    case TPropertyKind::CylinderPiston:
        return 5;
    }
    return 0;
}

std::vector<int32_t> PropertyTypeValues(TPropertyKind kind)
{
    switch (kind) {
    case TPropertyKind::CvJoint:
        return {0, 1, 2, 3, 4};
    case TPropertyKind::ArmBush:
        return {245, 246, 247, 248, 249, 250, 251, 252};
    case TPropertyKind::Bearing:
        return {222, 223};
    default:
        return {};
    }
}

QString AccuracyStatement(TPropertyKind kind)
{
    switch (kind) {
    case TPropertyKind::CvJoint:
        return QStringLiteral(
            "SELECT Aplus, Aminus, Bplus, Bminus, Cplus, Cminus FROM JointAccuracy "
            "WHERE [Type] = :Type");
    case TPropertyKind::ArmBush:
        return QStringLiteral("SELECT Aplus, Aminus, Bplus, Bminus, Cplus, Cminus, Dplus, Dminus "
                              "FROM ArmBushAccuracy WHERE [Type] = :Type");
    case TPropertyKind::Bearing:
        return QStringLiteral("SELECT Aplus, Aminus, Bplus, Bminus, Cplus, Cminus, Dplus, Dminus "
                              "FROM BearingAccuracy WHERE [Type] = :Type");
    case TPropertyKind::CylinderPiston:
        return QStringLiteral("SELECT Aplus, Aminus, Bplus, Bminus, Cplus, Cminus, Dplus, Dminus, "
                              "Eplus, Eminus FROM PistonCylinderAccuracy;");
    case TPropertyKind::BrakePad:
        return QStringLiteral(
            "SELECT Aplus, Aminus, Bplus, Bminus, Cplus, Cminus FROM BrakePadAccuracy;");
    }
    return QString();
}

void LoadTolerances(TDatabase &db, TPropertyKind kind, PropertyFilter &filter)
{
    TQuery query(&db, QStringLiteral("AccuracyQuery"));
    query.setSQL(AccuracyStatement(kind));
    if (!PropertyTypeValues(kind).empty())
        query.setParam(QStringLiteral("Type"), filter.Type);
    query.open();
    if (query.isEmpty()) {
        if (PropertyTypeValues(kind).empty())
            throw EConvertError(_("The catalogue holds no search tolerances for this part kind."));
        throw EConvertError(
            _("The catalogue holds no search tolerances for the type %1.").arg(filter.Type));
    }
    query.first();
    static const char *const letters = "ABCDE";
    for (int i = 0; i < DimensionCount(kind); ++i) {
        const QString letter = QString(QLatin1Char(letters[i]));
        filter.Plus[size_t(i)] = ParseSqlReal(query.fieldText(letter + QStringLiteral("plus")));
        filter.Minus[size_t(i)] = ParseSqlReal(query.fieldText(letter + QStringLiteral("minus")));
    }
}
