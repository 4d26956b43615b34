/*
 * Builds the "must have a value" error around its node.
 */
#include "client/engine/FltrItException.h"

EFltrItException::EFltrItException(TFltrIt *AFltrIt)
    : ExceptionPos(QStringLiteral("Условие должно иметь значение.")), m_fltrIt(AFltrIt)
{
}
