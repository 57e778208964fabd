// The program's connection: its events write log lines and broadcast WM_CONNECTION_STATUS.
#pragma once

#include "CConnection.h"

#ifndef WM_CONNECTION_STATUS
#define WM_CONNECTION_STATUS 0x806
#endif

class CConnectionState : public CConnection {
public:
  CConnectionState() = default;
  ~CConnectionState() override;

  HRESULT OnEstablishing() override;
  HRESULT OnError() override;
  HRESULT OnConnected() override;
  HRESULT OnDisconnected() override;
  HRESULT OnWaiting() override;
  HRESULT OnReleased() override;
};
