(function () {
__RAW_freeze_prototype__
__RAW_pattern__
__RAW_ipc__
__RAW_core__
__RAW_event_delivery__
})();
