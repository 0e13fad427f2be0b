#pragma once

namespace brelunt {

class TFormPup;

// The parameter file (root ParamProcOR) that describes the transfer to the receiving system:
// written once per run, after the last data file, at the path of the run's transfer kind.
class ParamFileWriter {
public:
  explicit ParamFileWriter(TFormPup& form) : form_(form) {}
  void WriteParamFile();

private:
  TFormPup& form_;
};

}  // namespace brelunt
