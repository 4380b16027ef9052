// The one translation unit that compiles Boost.URL's sources (see TalmireBoostUrl.cmake).
#include <boost/url/src.hpp>
