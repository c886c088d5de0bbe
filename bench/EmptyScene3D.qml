import QtQuick 2.15
import QtQuick.Scene3D 2.15
import Qt3D.Core 2.15
import Qt3D.Render 2.15
import Qt3D.Extras 2.15

// The reference: a Scene3D of the reader's size with nothing in it, its camera drifting so that
// every frame renders the 3-D scene again.
Item {
    width: 1920
    height: 1080

    Scene3D {
        anchors.fill: parent

        Entity {
            components: [
                RenderSettings {
                    renderPolicy: RenderSettings.OnDemand
                    activeFrameGraph: ForwardRenderer {
                        clearColor: "transparent"
                        camera: Camera {
                            id: camera
                            property real drift: 0
                            projectionType: CameraLens.PerspectiveProjection
                            fieldOfView: 60
                            aspectRatio: 1920 / 1080
                            nearPlane: 100
                            farPlane: 5000
                            position: Qt.vector3d(960 + drift, 535, 936)
                            viewCenter: Qt.vector3d(960 + drift, 535, 0)
                            upVector: Qt.vector3d(0, 1, 0)
                            NumberAnimation on drift {
                                from: 0
                                to: 1
                                duration: 1000
                                loops: Animation.Infinite
                            }
                        }
                    }
                }
            ]
        }
    }
}
