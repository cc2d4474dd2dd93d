#pragma once

#include <stdexcept>
#include <string>

#include <QString>

// A failure that ends the handler it happens in; what it carries is shown to the user
// only where a failure reaches the top level (a save at close).
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& description)
        : std::runtime_error(description.toStdString())
    {
    }
    QString description() const { return QString::fromStdString(what()); }
};
