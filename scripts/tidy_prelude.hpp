// Read before every file that scripts/tidy.sh checks: clang 16 implements
// the concepts that libstdc++ 12's <expected> tests for, but announces an
// older value, so the value it tests for is set here.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wbuiltin-macro-redefined"
#pragma clang diagnostic ignored "-Wmacro-redefined"
#undef __cpp_concepts
#define __cpp_concepts 202002L
#pragma clang diagnostic pop
