#pragma once

#include "foundation/ExceptionPos.h"

class TFltrIt;

// A condition of a filter that cannot be used as it stands (TFltr::Check). Names the node, which belongs to the
// filter that raised it.
class EFltrItException : public ExceptionPos
{
public:
    explicit EFltrItException(TFltrIt *AFltrIt);

    TFltrIt *FltrIt() const { return m_fltrIt; }

private:
    TFltrIt *m_fltrIt;
};
