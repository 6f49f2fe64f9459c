// TNumberEdit and its TValidator: what may be typed, and reading and showing values with the
// user's decimal separator.
#include "widgets/NumberEdit.h"

#include <QLocale>
#include <QMouseEvent>
#include <QValidator>
#include <cmath>

class TNumberEdit::TValidator : public QValidator
{
public:
    explicit TValidator(TNumberEdit *edit)
        : QValidator(edit)
        , m_edit(edit)
    {
    }
    State validate(QString &input, int &) const override
    {
        return m_edit->acceptsText(input) ? Acceptable : Invalid;
    }

private:
    TNumberEdit *m_edit;
};

namespace {

QChar UserDecimalPoint()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

// A point and a comma both separate the decimals, whatever the user's locale: a Russian user
// types "55,7", and the tolerance labels show the comma.
bool IsDecimalSeparator(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',') || c == UserDecimalPoint();
}

// The text with its separator replaced by a point, ready for the C locale.
QString Normalised(const QString &text)
{
    QString result = text.trimmed();
    for (QChar &c : result)
        if (IsDecimalSeparator(c))
            c = QLatin1Char('.');
    return result;
}

} // namespace

TNumberEdit::TNumberEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_validator(new TValidator(this))
{
    setValidator(m_validator);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, [this] { emit valueChanged(value()); });
}

void TNumberEdit::setDecimals(int decimals)
{
    m_decimals = std::max(0, decimals);
    if (!acceptsText(text()))
        setValue(value());
}

void TNumberEdit::setAllowNegative(bool allow)
{
    m_allowNegative = allow;
    if (!acceptsText(text()))
        clear();
}

void TNumberEdit::setMaximum(double maximum)
{
    m_maximum = std::max(0.0, maximum);
    if (!acceptsText(text()))
        clear();
}

bool TNumberEdit::acceptsText(const QString &text) const
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && t.at(i) == QLatin1Char('-')) {
        if (!m_allowNegative)
            return false;
        ++i;
    }
    int fraction = -1; // digits after the separator; -1 before it
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            if (fraction >= 0 && ++fraction > m_decimals)
                return false;
        } else if (IsDecimalSeparator(c) && fraction < 0 && m_decimals > 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    if (m_maximum > 0) {
        bool ok = false;
        const double v = QLocale::c().toDouble(Normalised(t), &ok);
        if (ok && std::fabs(v) > m_maximum)
            return false;
    }
    return true;
}

double TNumberEdit::value() const
{
    bool ok = false;
    const double v = QLocale::c().toDouble(Normalised(text()), &ok);
    return ok ? v : 0.0; // empty, "-" or "." alone count as 0
}

int TNumberEdit::intValue() const
{
    return int(std::lround(value()));
}

void TNumberEdit::setValue(double value)
{
    if (!m_allowNegative && value < 0)
        value = 0;
    const double scale = std::pow(10.0, m_decimals);
    const double rounded = std::round(value * scale) / scale;
    if (rounded == 0) {
        setText(QString());
        return;
    }
    QString shown = QLocale::c().toString(rounded, 'f', m_decimals);
    if (m_decimals > 0) {
        // Trailing zeros of the fraction carry nothing: 1.50 shows as 1.5, 2.00 as 2.
        while (shown.endsWith(QLatin1Char('0')))
            shown.chop(1);
        if (shown.endsWith(QLatin1Char('.')))
            shown.chop(1);
        shown.replace(QLatin1Char('.'), UserDecimalPoint());
    }
    setText(shown);
}

void TNumberEdit::mousePressEvent(QMouseEvent *event)
{
    // A click always puts the caret into the field, even when the focus came from elsewhere.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    QLineEdit::mousePressEvent(event);
}
