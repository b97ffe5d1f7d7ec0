#pragma once

#include <boost/regex_fwd.hpp>

namespace tavlin {

// The compiled command-link expressions of Constants.h: the whole link, ignoring letter case,
// and one name=value pair, case-sensitive. Built once, shared by every page view.
const boost::regex& RoleLinkRegex();
const boost::regex& RolePairRegex();

}  // namespace tavlin
