/*
 * Hands out rising numbers from 1; 0 remains the unnumbered default.
 */
#include "registrationsequence.h"

namespace vorta::soap {

quint64 RegistrationSequence::next()
{
    static quint64 counter = 0;
    return ++counter;
}

}   // namespace vorta::soap
