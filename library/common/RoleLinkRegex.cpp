/*
 * Compiles each pattern on its first call, into a function-local static, and hands later callers
 * the same object by reference.
 */
#include "library/common/RoleLinkRegex.h"

#include <boost/regex.hpp>

#include "library/common/Constants.h"

namespace tavlin {

const boost::regex& RoleLinkRegex() {
    static const boost::regex expression(kRoleLinkPattern, boost::regex::perl | boost::regex::icase);
    return expression;
}

const boost::regex& RolePairRegex() {
    static const boost::regex expression(kRolePairPattern, boost::regex::perl);
    return expression;
}

}  // namespace tavlin
