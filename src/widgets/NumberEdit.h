// TNumberEdit: a number field that takes only numbers of its kind, for the dimension values of
// the navigation panels.
#pragma once

#include <QLineEdit>

// A validated number field: a whole number or a number with a fixed count of decimals,
// optionally never below 0. The value 0 shows as an empty text and an empty text counts as 0.
// A point, a comma and the user's decimal separator are all accepted while typing; values are
// shown with the user's separator.
class TNumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TNumberEdit(QWidget *parent = nullptr);

    int decimals() const { return m_decimals; }
    void setDecimals(int decimals);
    bool allowsNegative() const { return m_allowNegative; }
    void setAllowNegative(bool allow);
    // The largest magnitude the field takes; 0: any. Typing beyond it is refused.
    double maximum() const { return m_maximum; }
    void setMaximum(double maximum);

    double value() const;
    int intValue() const;
    // Shows the value rounded to the field's decimals; 0 shows as empty.
    void setValue(double value);
    void clearValue() { setValue(0); }

    // Whether a text is a value (or a beginning of one) this field accepts.
    bool acceptsText(const QString &text) const;

signals:
    // Every change of the text, typed or set by the program.
    void valueChanged(double value);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    class TValidator;
    TValidator *m_validator;
    int m_decimals = 0;
    bool m_allowNegative = true;
    double m_maximum = 0;
};
