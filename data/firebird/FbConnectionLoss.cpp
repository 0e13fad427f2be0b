#include "data/firebird/FbConnectionLoss.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace brelunt {

namespace {

const long kLossCodes[] = {
    isc_network_error,        // Unable to complete network request to host
    isc_net_read_err,         // Error reading data from the connection
    isc_net_write_err,        // Error writing data to the connection
    isc_conn_lost,            // Connection lost to pipe server
    isc_lost_db_connection,   // Connection lost to database
    isc_net_server_shutdown,  // the remote server has shut down
    isc_att_shutdown,         // connection shutdown (the attachment was ended)
    isc_shutdown,             // database shutdown
};

}  // namespace

bool FbConnectionLoss::isLossCode(long errorCode) {
  return std::find(std::begin(kLossCodes), std::end(kLossCodes), errorCode) != std::end(kLossCodes);
}

bool FbConnectionLoss::isLoss(Firebird::IStatus* status) {
  if (!(status->getState() & Firebird::IStatus::STATE_ERRORS)) return false;
  for (const std::intptr_t* item = status->getErrors(); *item != isc_arg_end;) {
    const std::intptr_t kind = *item++;
    if (kind == isc_arg_cstring) ++item;  // a length before the text
    if (kind == isc_arg_gds && isLossCode(static_cast<long>(*item))) return true;
    ++item;
  }
  return false;
}

}  // namespace brelunt
